#include "punycode.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace weburl::detail {
namespace {

// The Bootstring parameters of Punycode, RFC 3492 section 5.
constexpr std::uint64_t kBase = 36;
constexpr std::uint64_t kTMin = 1;
constexpr std::uint64_t kTMax = 26;
constexpr std::uint64_t kSkew = 38;
constexpr std::uint64_t kDamp = 700;
constexpr std::uint64_t kInitialBias = 72;
constexpr std::uint64_t kInitialN = 0x80;
// The largest integer of an encoding: decoders (ICU's among them) count in signed 32 bits.
constexpr std::uint64_t kMaxInt = 0x7FFFFFFF;

// RFC 3492 section 6.1.
std::uint64_t adapt(std::uint64_t delta, std::uint64_t num_points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / num_points;
  std::uint64_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + ((kBase - kTMin + 1) * delta) / (delta + kSkew);
}

char basic_digit(std::uint64_t digit) {
  return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

// A generalized variable-length integer, RFC 3492 sections 3.3 and 6.3.
void append_integer(std::string& out, std::uint64_t q, std::uint64_t bias) {
  for (std::uint64_t k = kBase;; k += kBase) {
    const std::uint64_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
    if (q < t) break;
    out.push_back(basic_digit(t + (q - t) % (kBase - t)));
    q = (q - t) / (kBase - t);
  }
  out.push_back(basic_digit(q));
}

// How many of the code points already encoded stand before a position (a Fenwick tree).
class EncodedPositions {
 public:
  explicit EncodedPositions(std::size_t size) : tree_(size + 1, 0) {}

  void add(std::size_t position) {
    for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
    ++total_;
  }
  std::uint64_t before(std::size_t position) const {
    std::uint64_t count = 0;
    for (std::size_t i = position; i > 0; i -= i & (~i + 1)) count += tree_[i];
    return count;
  }
  std::uint64_t total() const noexcept { return total_; }

 private:
  std::vector<std::uint32_t> tree_;
  std::uint64_t total_ = 0;
};

}  // namespace

// RFC 3492 section 6.3. The RFC's loop looks for the next larger code point and then walks the
// whole input once per distinct code point, which is quadratic in a label without a length
// limit; here the code points are taken in order of value, and the encoded code points that the
// walk would count between two of them are counted with a tree. The output is the RFC's.
bool append_punycode(std::string& out, std::u32string_view code_points) {
  EncodedPositions encoded(code_points.size());
  std::vector<std::pair<char32_t, std::size_t>> extended;
  for (std::size_t position = 0; position < code_points.size(); ++position) {
    const char32_t c = code_points[position];
    if (c < kInitialN) {
      out.push_back(static_cast<char>(c));
      encoded.add(position);
    } else {
      extended.emplace_back(c, position);
    }
  }
  const std::uint64_t basic_count = encoded.total();
  if (basic_count > 0) out.push_back('-');
  std::sort(extended.begin(), extended.end());

  std::uint64_t n = kInitialN;
  std::uint64_t delta = 0;
  std::uint64_t bias = kInitialBias;
  std::uint64_t h = basic_count;
  for (std::size_t first = 0; first < extended.size();) {
    const std::uint64_t m = extended[first].first;
    if (m - n > (kMaxInt - delta) / (h + 1)) return false;
    delta += (m - n) * (h + 1);
    n = m;
    std::size_t last = first;
    std::uint64_t counted = 0;  // encoded code points before the previous occurrence of n
    for (; last < extended.size() && extended[last].first == m; ++last) {
      const std::uint64_t before = encoded.before(extended[last].second);
      delta += before - counted;
      if (delta > kMaxInt) return false;
      counted = before;
      append_integer(out, delta, bias);
      bias = adapt(delta, h + 1, h == basic_count);
      delta = 0;
      ++h;
    }
    // The code points smaller than n after its last occurrence, then the step to n + 1.
    delta += encoded.total() - counted + 1;
    if (delta > kMaxInt) return false;
    ++n;
    for (; first < last; ++first) encoded.add(extended[first].second);
  }
  return true;
}

}  // namespace weburl::detail
