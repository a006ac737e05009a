#include "support/terminal_text.h"

#include <cstdio>

namespace gb {

namespace {

bool isC0OrDel(unsigned char c) { return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F; }

std::string escaped(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

ControlEscapingBuffer::~ControlEscapingBuffer() {
  if (pendingC2_) target_->sputc(char(0xC2));
  target_->pubsync();
}

void ControlEscapingBuffer::put(unsigned char c) {
  if (pendingC2_) {
    pendingC2_ = false;
    if (c >= 0x80 && c <= 0x9F) {
      target_->sputn(escaped("\\u%04x", c).c_str(), 6);
      return;
    }
    target_->sputc(char(0xC2));
  }
  if (c == 0xC2) {
    pendingC2_ = true;
  } else if (isC0OrDel(c)) {
    target_->sputn(escaped("\\u%04x", c).c_str(), 6);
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
