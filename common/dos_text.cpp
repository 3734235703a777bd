#include "common/dos_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace dos {
namespace {

// Every file open for writing, so that the stop can send what they hold in their buffers.
std::array<TextFile*, 16> open_files{};

void write_all_ignoring_errors(int fd, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

constexpr bool is_blank_or_control(std::uint8_t byte) {
  return byte <= 32 && byte != ctrl_z;
}

// A text file may end in a Ctrl-Z; new lines must follow the text, not the end marker. Cuts the
// file before the first Ctrl-Z among its last 128 bytes and leaves the position at the end.
// Returns the error number, 0 when it worked.
int cut_before_ctrl_z(int fd) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) return error_from_errno(errno);
  const off_t tail_start = size > 128 ? size - 128 : 0;
  std::array<std::uint8_t, 128> tail{};
  const ssize_t got =
      ::pread(fd, tail.data(), static_cast<std::size_t>(size - tail_start), tail_start);
  if (got < 0) return error_from_errno(errno);
  for (ssize_t k = 0; k < got; ++k) {
    if (tail[static_cast<std::size_t>(k)] != ctrl_z) continue;
    if (::ftruncate(fd, tail_start + k) != 0) return error_from_errno(errno);
    if (::lseek(fd, 0, SEEK_END) < 0) return error_from_errno(errno);
    break;
  }
  return 0;
}

int command_count = 0;
char** command_words = nullptr;

}  // namespace

int error_from_errno(int os_error) {
  switch (os_error) {
    case ENOENT:
      return file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
      return path_not_found;
    case EMFILE:
    case ENFILE:
      return too_many_open_files;
    case EIO:
      return disk_read_error;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return disk_write_error;
    default:
      // A directory where a file should be, a read-only place, a missing permission and
      // everything else that refuses the operation.
      return access_denied;
  }
}

[[noreturn]] void run_error(int number) {
  for (TextFile* file : open_files) {
    if (file != nullptr) file->flush_for_stop();
  }
  std::array<std::uint8_t, 40> message{};
  std::size_t length = 0;
  for (char c : std::string_view("Runtime error "))
    message[length++] = static_cast<std::uint8_t>(c);
  const int shown = number % 1000;
  message[length++] = static_cast<std::uint8_t>('0' + shown / 100);
  message[length++] = static_cast<std::uint8_t>('0' + shown / 10 % 10);
  message[length++] = static_cast<std::uint8_t>('0' + shown % 10);
  for (char c : std::string_view(" at 0000:0000.\r\n")) {
    message[length++] = static_cast<std::uint8_t>(c);
  }
  write_all_ignoring_errors(STDOUT_FILENO, message.data(), length);
  std::exit(number & 0xFF);
}

std::optional<std::int32_t> parse_number(std::string_view token) {
  std::size_t at = 0;
  bool negative = false;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
    negative = token[at] == '-';
    ++at;
  }
  if (at < token.size() && token[at] == '$') {
    ++at;
    if (at == token.size()) return std::nullopt;
    std::uint64_t pattern = 0;
    for (; at < token.size(); ++at) {
      const char c = token[at];
      std::uint64_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint64_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint64_t>(c - 'a') + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint64_t>(c - 'A') + 10;
      } else {
        return std::nullopt;
      }
      pattern = pattern * 16 + digit;
      if (pattern > 0xFFFFFFFFu) return std::nullopt;
    }
    const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern));
    return negative ? wrap_neg(value) : value;
  }
  if (at == token.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (; at < token.size(); ++at) {
    const char c = token[at];
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    if (magnitude > 2147483648u) return std::nullopt;
  }
  if (!negative && magnitude > 2147483647u) return std::nullopt;
  const auto wide = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -wide : wide);
}

// ---- opening and closing ----

int TextFile::open_for(const char* name, int flags, Mode mode) {
  const int fd = ::open(name, flags | O_CLOEXEC, 0666);
  if (fd < 0) return error_from_errno(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return access_denied;
  }
  fd_ = fd;
  mode_ = mode;
  at_end_ = false;
  start_ = 0;
  length_ = 0;
  if (mode == Mode::output) register_open();
  return 0;
}

int TextFile::try_open_read(const char* name) {
  return open_for(name, O_RDONLY, Mode::input);
}

void TextFile::open_read(const char* name) {
  if (const int failure = try_open_read(name)) run_error(failure);
}

int TextFile::try_create(const char* name) {
  return open_for(name, O_WRONLY | O_CREAT | O_TRUNC, Mode::output);
}

void TextFile::create(const char* name) {
  if (const int failure = try_create(name)) run_error(failure);
}

int TextFile::try_open_append(const char* name) {
  if (const int failure = open_for(name, O_RDWR, Mode::output)) return failure;
  if (const int failure = cut_before_ctrl_z(fd_)) {
    ::close(fd_);
    fd_ = -1;
    mode_ = Mode::closed;
    unregister();
    return failure;
  }
  return 0;
}

void TextFile::close() {
  if (mode_ == Mode::closed) run_error(file_not_open);
  if (mode_ == Mode::output) flush();
  const bool was_console = console_;
  const int fd = fd_;
  mode_ = Mode::closed;
  fd_ = -1;
  unregister();
  if (!was_console && ::close(fd) != 0) run_error(disk_write_error);
}

void TextFile::register_open() {
  for (TextFile*& slot : open_files) {
    if (slot == nullptr || slot == this) {
      slot = this;
      return;
    }
  }
}

void TextFile::unregister() {
  for (TextFile*& slot : open_files) {
    if (slot == this) slot = nullptr;
  }
}

// ---- reading ----

void TextFile::require_input() {
  if (mode_ != Mode::input) run_error(file_not_open_for_input);
}

bool TextFile::fill() {
  if (start_ < length_) return true;
  if (at_end_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) run_error(errno == EISDIR ? access_denied : disk_read_error);
    start_ = 0;
    length_ = static_cast<std::uint8_t>(got);
    if (got == 0) at_end_ = true;
    return got > 0;
  }
}

std::uint8_t TextFile::peek_byte() {
  return fill() ? buffer_[start_] : ctrl_z;
}

std::uint8_t TextFile::read_char() {
  require_input();
  if (!fill()) return ctrl_z;
  return buffer_[start_++];
}

void TextFile::skip_line() {
  require_input();
  while (fill()) {
    const std::uint8_t byte = buffer_[start_];
    if (byte == ctrl_z) return;
    ++start_;
    if (byte == cr) {
      if (fill() && buffer_[start_] == lf) ++start_;
      return;
    }
  }
}

std::uint8_t TextFile::read_token(char* token, std::uint8_t capacity) {
  require_input();
  while (fill() && is_blank_or_control(buffer_[start_])) ++start_;
  std::uint8_t count = 0;
  while (count < capacity && fill() && buffer_[start_] > 32) {
    token[count++] = static_cast<char>(buffer_[start_++]);
  }
  return count;
}

std::int32_t TextFile::read_number() {
  std::array<char, 32> token{};
  const std::uint8_t length = read_token(token.data(), static_cast<std::uint8_t>(token.size()));
  if (length == 0) return 0;
  const std::optional<std::int32_t> value = parse_number({token.data(), length});
  if (!value) run_error(invalid_numeric_format);
  return *value;
}

bool TextFile::seek_text() {
  require_input();
  while (fill() && is_blank_or_control(buffer_[start_])) ++start_;
  return peek_byte() != ctrl_z;
}

void TextFile::read_line(Line& line) {
  require_input();
  line.length = 0;
  while (line.length < line.text.size() && fill()) {
    const std::uint8_t byte = buffer_[start_];
    if (byte == cr || byte == ctrl_z) break;
    line.text[line.length++] = static_cast<char>(byte);
    ++start_;
  }
}

// ---- writing ----

void TextFile::require_output() {
  if (mode_ != Mode::output) run_error(file_not_open_for_output);
}

void TextFile::flush() {
  std::size_t done = 0;
  while (done < length_) {
    const ssize_t written = ::write(fd_, buffer_.data() + done, length_ - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // What the disk refused is lost; the stop must not try to send it again.
      length_ = 0;
      run_error(disk_write_error);
    }
    done += static_cast<std::size_t>(written);
  }
  length_ = 0;
}

void TextFile::flush_for_stop() {
  if (mode_ == Mode::output) write_all_ignoring_errors(fd_, buffer_.data(), length_);
  length_ = 0;
}

void TextFile::write_char(char c) {
  require_output();
  buffer_[length_++] = static_cast<std::uint8_t>(c);
  if (length_ == buffer_.size()) flush();
}

void TextFile::write(std::string_view text) {
  for (char c : text) write_char(c);
}

void TextFile::write_number(std::int32_t value) {
  std::array<char, 11> digits{};
  std::size_t count = 0;
  // The magnitude of the least 32-bit value does not fit in 32 bits: work in 64.
  std::int64_t magnitude = value;
  if (magnitude < 0) {
    write_char('-');
    magnitude = -magnitude;
  }
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) write_char(digits[--count]);
}

void TextFile::write_line_end() {
  write_char(static_cast<char>(cr));
  write_char(static_cast<char>(lf));
  if (console_) flush();
}

TextFile& console() {
  static TextFile standard_output;
  static bool ready = false;
  if (!ready) {
    standard_output.fd_ = STDOUT_FILENO;
    standard_output.mode_ = TextFile::Mode::output;
    standard_output.console_ = true;
    standard_output.register_open();
    ready = true;
  }
  return standard_output;
}

// ---- the command line ----

void set_command_line(int argc, char** argv) {
  command_count = argc;
  command_words = argv;
}

std::string_view argument(int index) {
  int seen = 0;
  for (int word = 1; word < command_count; ++word) {
    const std::string_view text(command_words[word]);
    std::size_t at = 0;
    while (at < text.size()) {
      while (at < text.size() && static_cast<std::uint8_t>(text[at]) <= 32) ++at;
      const std::size_t begin = at;
      while (at < text.size() && static_cast<std::uint8_t>(text[at]) > 32) ++at;
      if (at > begin && ++seen == index) return text.substr(begin, at - begin);
    }
  }
  return {};
}

}  // namespace dos
