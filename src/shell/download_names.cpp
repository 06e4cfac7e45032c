#include "shell/download_names.hpp"

namespace shell {

namespace {

// The longest extension kept whole when a name is cut; a longer one is cut with the name.
constexpr std::size_t kMaxKeptExtension = 32;

// The length of the longest start of `text` of at most `max` bytes that ends between two characters.
std::size_t utf8_cut(const std::string& text, std::size_t max) {
  if (text.size() <= max) return text.size();
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

EntryState probe_status(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return EntryState::absent;
  if (ec || status.type() == std::filesystem::file_type::none) return EntryState::unknown;
  return EntryState::present;
}

void trim_end(std::string& s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
}

// A name split before its extension, when the extension is short enough to be kept whole.
std::pair<std::string, std::string> split_extension(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot > kMaxKeptExtension) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

// The stem cut so that stem, suffix and extension fit in `max` bytes.
std::string fitted(const std::string& stem, const std::string& suffix, const std::string& extension, std::size_t max) {
  const std::size_t room = max > suffix.size() + extension.size() ? max - suffix.size() - extension.size() : 0;
  std::string cut = stem.substr(0, utf8_cut(stem, room));
  if (cut.size() < stem.size()) trim_end(cut);
  return cut + suffix + extension;
}

}  // namespace

std::string fit_file_name(const std::string& name, std::size_t max_bytes) {
  if (name.size() <= max_bytes) return name;
  const auto [stem, extension] = split_extension(name);
  if (extension.size() >= max_bytes) return name.substr(0, utf8_cut(name, max_bytes));
  return fitted(stem, "", extension, max_bytes);
}

std::string safe_download_name(const std::string& suggested) {
  std::string name = suggested;
  if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  std::string out;
  for (const char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  const auto first = out.find_first_not_of(". ");
  out = first == std::string::npos ? "" : out.substr(first);
  out = fit_file_name(out);
  trim_end(out);
  return out.empty() ? "download" : out;
}

std::filesystem::path free_download_path(const std::filesystem::path& folder, const std::string& name,
                                         const EntryProbe& probe) {
  const EntryProbe look = probe ? probe : EntryProbe(probe_status);
  const std::string first = fit_file_name(name);
  const auto [stem, extension] = split_extension(first);
  auto candidate = folder / first;
  for (int n = 2; look(candidate) == EntryState::present; ++n)
    candidate = folder / fitted(stem, " (" + std::to_string(n) + ")", extension, kMaxFileNameBytes);
  return candidate;
}

}  // namespace shell
