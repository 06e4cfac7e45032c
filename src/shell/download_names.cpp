#include "shell/download_names.hpp"

namespace shell {

std::string safe_download_name(const std::string& suggested) {
  std::string name = suggested;
  if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  std::string out;
  for (const char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  const auto first = out.find_first_not_of(". ");
  out = first == std::string::npos ? "" : out.substr(first);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  return out.empty() ? "download" : out;
}

std::filesystem::path free_download_path(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path plain(name);
  const std::string stem = plain.stem().string();
  const std::string ext = plain.extension().string();
  std::error_code ec;
  auto candidate = folder / name;
  for (int n = 2; std::filesystem::symlink_status(candidate, ec).type() != std::filesystem::file_type::not_found; ++n)
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
  return candidate;
}

}  // namespace shell
