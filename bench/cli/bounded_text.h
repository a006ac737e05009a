// A stream that keeps the first bytes written to it, up to a bound, and
// counts the rest: a scenario's log kept for a report stays the same size
// however long the run.
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

namespace gb::cli {

class BoundedText : public std::streambuf {
 public:
  explicit BoundedText(std::size_t limit) : limit_(limit) {}
  // What was kept, and a last line saying how much was left out.
  std::string text() const {
    if (!leftOut_) return kept_;
    return kept_ + (kept_.empty() || kept_.back() == '\n' ? "" : "\n") + "... " + std::to_string(leftOut_) +
           " more bytes of the log left out\n";
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::size_t room = limit_ - kept_.size();
    const std::size_t taken = std::min(room, std::size_t(n));
    kept_.append(s, taken);
    leftOut_ += std::size_t(n) - taken;
    return n;
  }

 private:
  std::size_t limit_;
  std::string kept_;
  std::size_t leftOut_ = 0;
};

}  // namespace gb::cli
