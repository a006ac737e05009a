/*
 * Builds a JUnit XML document as a string from scenario results. junitReport first totals
 * failures, errors and time, since the same counts attribute goes on both the testsuites and the
 * testsuite element, then writes one testcase per result. Every piece of text passes through
 * escaped, which walks it as UTF-8 with sequenceLength and replaces anything invalid or disallowed
 * in XML with the replacement character. It also escapes markup characters; only the log in
 * system-out keeps raw line breaks and tabs.
 */
#include "reports/junit_report.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "support/number_text.h"
#include "support/terminal_text.h"

namespace gb::reports {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `i`, or 0.
size_t sequenceLength(const std::string& text, size_t i, uint32_t& code) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2. F4 is the
    // last lead that can reach U+10FFFF. The lead keeps 5, 4 or 3 payload bits.
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text counts as invalid.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF.
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // kLeast is indexed by length: E0 80 80 decodes to 0, below 0x800, so it is rejected as
  // overlong.
  if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

bool allowedInXml(uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
}

// In element text line breaks and tabs stand as they are.
std::string escaped(const std::string& text, bool attribute = true) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    const size_t length = sequenceLength(text, i, code);
    // An invalid byte is skipped alone with one replacement, while a valid but disallowed
    // character such as U+0001 is replaced whole. Example: "\xC3(" gives one U+FFFD, then '(' is
    // read normally.
    if (length == 0 || !allowedInXml(code)) {
      out += kReplacement;
      i += length ? length : 1;
      continue;
    }
    // Only in element text do line feed and tab stay raw; a carriage return is still written as
    // "&#13;", because XML parsers would otherwise normalise it.
    if (!attribute && (code == '\n' || code == '\t')) {
      out += char(code);
      ++i;
      continue;
    }
    switch (code) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // Kept as written inside attribute values, where a raw one would read as a space.
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      case '\t': out += "&#9;"; break;
      // Any other character is copied as its original bytes, all `length` of them.
      default: out.append(text, i, length);
    }
    i += length;
  }
  return out;
}

// CI servers resolve attachments from their own working folder.
std::string absolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // When the absolute path cannot be formed, the path is returned as given.
  return ec ? path : absolute.lexically_normal().string();
}

}  // namespace

std::string junitReport(const std::string& suite, const std::vector<ScenarioResult>& results) {
  size_t failures = 0, errors = 0;
  double total = 0.0;
  for (const ScenarioResult& r : results) {
    (r.interrupted ? errors : failures) += r.passed ? 0 : 1;
    total += r.seconds;
  }
  const std::string counts = " tests=\"" + std::to_string(results.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"" + std::to_string(errors) + "\" time=\"" +
                             formatSeconds(total) + "\"";
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"" + escaped(suite) + "\"" + counts + ">\n";
  xml += "  <testsuite name=\"" + escaped(suite) + "\"" + counts + ">\n";
  for (const ScenarioResult& r : results) {
    xml += "    <testcase name=\"" + escaped(r.name) + "\" classname=\"" + escaped(suite) + "\" file=\"" +
           escaped(r.file) + "\" time=\"" + formatSeconds(r.seconds) + "\"";
    xml += ">\n";
    if (!r.passed) {
      // The same failure text fills both the message attribute and the element body, each escaped
      // in attribute mode.
      const std::string element = r.interrupted ? "error" : "failure";
      xml += "      <" + element + " message=\"" + escaped(r.failure) + "\" type=\"" +
             (r.interrupted ? "Interrupted" : "ScenarioFailure") + "\">" + escaped(r.failure) + "</" + element +
             ">\n";
    }
    std::string out = r.log;
    // The log is made to end with a newline so the first attachment marker starts a line of its
    // own.
    if (!out.empty() && out.back() != '\n') out += '\n';
    // One line each, whatever the script's name holds.
    for (const std::string& picture : r.attachments())
      out += "[[ATTACHMENT|" + visibleText(absolutePath(picture)) + "]]\n";
    // Attribute mode is off here so the log's line breaks and tabs stay readable in the CI view.
    xml += "      <system-out>" + escaped(out, false) + "</system-out>\n    </testcase>\n";
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

}  // namespace gb::reports
