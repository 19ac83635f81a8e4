// Texts past 4 GiB: a URL's components are 32-bit offsets, so such a text is a failure, never a
// URL whose components were cut. The texts are mapped from one small block of memory again and
// again, so that they take almost no memory.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "weburl/url.h"

namespace weburl {
namespace {

constexpr std::size_t kBlock = std::size_t{2} << 20;  // one mapping per 2 MiB: 2,049 for 4 GiB

// head, then 'a' up to size - tail.size(), then tail; read-only.
class MappedText {
 public:
  MappedText(std::string_view head, std::size_t size, std::string_view tail)
      : mapped_((size + 2 * kBlock - 1) / kBlock * kBlock), size_(size) {
    base_ = static_cast<char*>(mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (base_ == MAP_FAILED) throw std::runtime_error("no address space");
    const int fd = memfd_create("weburl-test-block", 0);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(kBlock)) != 0) throw std::runtime_error("no memfd");
    void* block = mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    std::memset(block, 'a', kBlock);
    munmap(block, kBlock);
    // The blocks of 'a', then the first and the last block again as private copies for the
    // head and the tail.
    for (std::size_t at = 0; at < mapped_; at += kBlock) {
      const bool own = at == 0 || at + kBlock > size - tail.size();
      if (mmap(base_ + at, kBlock, PROT_READ | (own ? PROT_WRITE : 0), (own ? MAP_PRIVATE : MAP_SHARED) | MAP_FIXED, fd,
               0) == MAP_FAILED) {
        throw std::runtime_error("no mapping");
      }
    }
    close(fd);
    std::memcpy(base_, head.data(), head.size());
    std::memcpy(base_ + size - tail.size(), tail.data(), tail.size());
  }
  ~MappedText() { munmap(base_, mapped_); }
  MappedText(const MappedText&) = delete;
  MappedText& operator=(const MappedText&) = delete;

  std::string_view view() const { return {base_, size_}; }

 private:
  std::size_t mapped_;
  std::size_t size_;
  char* base_ = nullptr;
};

constexpr std::size_t k4GiB = std::size_t{1} << 32;

TEST(HugeInput, AUrlPast4GiBIsAFailure) {
  // The path, query and fragment would all stand past 4 GiB.
  const MappedText text("http://h/", 9 + k4GiB + 5 + 4, "?q#f");
  ASSERT_EQ(text.view().substr(0, 12), "http://h/aaa");
  ASSERT_EQ(text.view().substr(text.view().size() - 6), "aa?q#f");
  const auto url = parse(text.view());
  ASSERT_FALSE(url.has_value()) << url->pathname().size() << " " << url->search() << " " << url->hash().size();
  EXPECT_EQ(url.error().message, "too-long");
}

TEST(HugeInput, AHostPast4GiBIsAFailureBeforeIcuCountsIt) {
  // Cut to 32 bits, the host would be "é" followed by four letters.
  const MappedText text("\xC3\xA9", k4GiB + 6, "");
  const auto host = parse_host(text.view(), false);
  ASSERT_FALSE(host.has_value()) << host->substr(0, 20);
  EXPECT_EQ(host.error().message, "too-long");
}

}  // namespace
}  // namespace weburl
