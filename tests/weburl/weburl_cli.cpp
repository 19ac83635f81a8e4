// weburl-cli: one JSON object a line in, one JSON result a line out.
//   {"input": "...", "base": "..."?}  -> the URL's components as the conformance data names
//                                        them, or {"failure": true}
//   {"pattern": P, "baseURL"?, "options"?, "inputs": [...]}
//                                     -> {"expected_obj": components | "error",
//                                         "expected_match": null | "error" | {component: {input, groups}}}
// P is a constructor string, a dictionary, or the argument list of the URLPattern constructor.
#include <iostream>
#include <string>

#include "conformance_json.h"

namespace {

using nlohmann::json;

// Answers each non-blank input line with one line of JSON, in order and with no state kept between
// lines. main() parses the line and sends it to the pattern or the URL function, which turn
// failures of the library into ordinary answers. JSON exceptions are caught per line, so a
// malformed request costs only its own answer and the loop goes on.
json run_url(const json& request) {
  std::optional<weburl::Url> base;
  if (request.contains("base") && request["base"].is_string()) {
    auto parsed_base = weburl::parse(request["base"].get<std::string>());
    // A base that does not parse fails the whole request, even when the input is an absolute URL
    // that would parse without it. A base that is not a string, such as null, is ignored instead.
    if (!parsed_base) return {{"failure", true}};
    base = std::move(*parsed_base);
  }
  const auto url = weburl::parse(request["input"].get<std::string>(), base ? &*base : nullptr);
  if (!url) return {{"failure", true}};
  return {{"href", url->href()},         {"origin", url->origin()},     {"protocol", url->protocol()},
          {"username", url->username()}, {"password", url->password()}, {"host", url->host()},
          {"hostname", url->hostname()}, {"port", url->port()},         {"pathname", url->pathname()},
          {"search", url->search()},     {"hash", url->hash()}};
}

json run_pattern(const json& request) {
  json args = request["pattern"];
  if (!args.is_array()) {
    // The order matters, as these are positional constructor arguments: pattern "/a" with a
    // baseURL becomes ["/a", baseURL]. When the pattern is already an array, the separate baseURL
    // and options members are not read.
    args = json::array({args});
    if (request.contains("baseURL")) args.push_back(request["baseURL"]);
    if (request.contains("options")) args.push_back(request["options"]);
  }
  const auto pattern = weburl::test::construct_pattern(args);
  if (!pattern) return {{"expected_obj", "error"}, {"message", pattern.error().message}};
  json out;
  for (const char* component : weburl::test::kPatternComponents) {
    out["expected_obj"][component] = weburl::test::pattern_component(*pattern, component);
  }
  if (!request.contains("inputs")) return out;
  const auto result = pattern->exec(weburl::test::pattern_input_of(request["inputs"]));
  // exec() has three outcomes: a failed expected becomes "error", an empty optional becomes null,
  // and a match becomes an object. The explicit null keeps "no match" apart from a request without
  // inputs, which gets no expected_match at all.
  if (!result) {
    out["expected_match"] = "error";
  } else if (!result->has_value()) {
    out["expected_match"] = nullptr;
  } else {
    const weburl::UrlPatternResult& match = **result;
    json inputs = json::array();
    for (const auto& input : match.inputs) {
      if (const auto* text = std::get_if<std::string>(&input)) {
        inputs.push_back(*text);
      } else {
        inputs.push_back(weburl::test::init_to_json(std::get<weburl::UrlPatternInit>(input)));
      }
    }
    out["expected_match"]["inputs"] = inputs;
    for (const char* component : weburl::test::kPatternComponents) {
      const weburl::ComponentResult& c = weburl::test::result_component(match, component);
      out["expected_match"][component] = {{"input", c.input}, {"groups", weburl::test::groups_to_json(c)}};
    }
  }
  return out;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    // The "\r" makes an empty line with a CRLF ending count as blank too.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    json answer;
    try {
      const json request = json::parse(line);
      // The pattern is looked for first, so a request with both "pattern" and "input" is run as a
      // pattern.
      if (request.is_object() && request.contains("pattern")) {
        answer = run_pattern(request);
      } else if (request.is_object() && request.contains("input") && request["input"].is_string()) {
        answer = run_url(request);
      } else {
        answer = {{"error", "expected {\"input\", \"base\"?} or {\"pattern\", \"inputs\"}"}};
      }
    } catch (const json::exception& e) {
      answer = {{"error", e.what()}};
    }
    // The indent of -1 keeps the answer on one line. The replace handler writes U+FFFD for invalid
    // UTF-8, where the default would throw, and this call is outside the try block.
    std::cout << answer.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
  }
  return 0;
}
