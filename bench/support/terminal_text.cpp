/*
 * Escapes control bytes two ways: visibleText rewrites a whole string, escaping newline and tab
 * too, while ControlEscapingBuffer filters a stream byte by byte and lets those two pass. A C1
 * control arrives as 0xC2 then 0x80..0x9F, so the buffer holds a 0xC2 in pendingC2_ until the next
 * byte decides between one escape and both bytes unchanged; sync and the destructor deal with a
 * byte still held.
 */
#include "support/terminal_text.h"

#include <cstdio>

namespace gb {

namespace {

bool isC0OrDel(unsigned char c) { return c < 0x20 || c == 0x7F; }
// A line break or tab of the program's own output, which the stream filter lets pass.
bool isLayout(unsigned char c) { return c == '\n' || c == '\t'; }
bool isC1(unsigned char c) { return c >= 0x80 && c <= 0x9F; }  // the byte after a 0xC2 lead

std::string escaped(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", value);
  return text;
}

}  // namespace

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (isC0OrDel(c)) {
      out += escaped(c);
    } else if (c == 0xC2 && i + 1 < text.size() && isC1(static_cast<unsigned char>(text[i + 1]))) {
      out += escaped(static_cast<unsigned char>(text[++i]));
    } else {
      out += char(c);
    }
  }
  return out;
}

ControlEscapingBuffer::~ControlEscapingBuffer() {
  if (pendingC2_) target_->sputc(char(0xC2));
  target_->pubsync();
}

void ControlEscapingBuffer::put(unsigned char c) {
  if (pendingC2_) {
    pendingC2_ = false;
    if (isC1(c)) {
      target_->sputn(escaped(c).c_str(), 6);
      return;
    }
    target_->sputc(char(0xC2));
  }
  if (c == 0xC2) {
    pendingC2_ = true;
  } else if (isC0OrDel(c) && !isLayout(c)) {
    target_->sputn(escaped(c).c_str(), 6);
  } else {
    target_->sputc(char(c));
  }
}

ControlEscapingBuffer::int_type ControlEscapingBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  put(static_cast<unsigned char>(traits_type::to_char_type(c)));
  return c;
}

std::streamsize ControlEscapingBuffer::xsputn(const char* text, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) put(static_cast<unsigned char>(text[i]));
  return count;
}

int ControlEscapingBuffer::sync() {
  if (pendingC2_) return 0;  // the held byte goes with the next one
  return target_->pubsync();
}

}  // namespace gb
