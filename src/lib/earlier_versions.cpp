/*
 * Keeps dated copies of a project file in a "backups" folder under the projects folder, and lists,
 * loads and thins them out. The time of a copy lives only in its file name, which
 * version_file_name writes and version_stamp reads back, so the two must stay in step. Before a
 * save, backup_before_save copies the current file if the newest copy is old enough, then prunes.
 * Listing and loading share list_backup_names, so a version can be loaded only if it would also be
 * listed.
 */
#include "lib/earlier_versions.hpp"

#include <algorithm>
#include <set>

#include "lib/atomic_write.hpp"
#include "lib/project_files.hpp"
#include "lib/utf8.hpp"

namespace lib {

namespace {

constexpr std::uint64_t kMaxVersionFile = 67'108'928;

std::filesystem::path backups_of(const std::filesystem::path& projects) { return projects / "backups"; }

// Stamps are unsigned, so a negative time cast to one would become a huge value and make all
// versions look past.
std::int64_t clamp_to_epoch(std::int64_t ms) { return ms < 0 ? 0 : ms; }

// Readable stamps of the project's versions that are not later than `now`. A stamp in the future comes
// from a clock that was set back; it neither blocks new versions nor pushes present ones out, and is
// kept, like an unreadable one, until the clock passes it.
std::vector<VersionStamp> present_stamps(const std::vector<std::string>& names, std::int64_t now) {
  std::vector<VersionStamp> stamps;
  for (const auto& name : names)
    if (auto stamp = version_stamp(name); stamp && *stamp <= static_cast<VersionStamp>(now)) stamps.push_back(*stamp);
  return stamps;
}

// A copy that is never seen half-written: the project file streamed into a hidden temporary file,
// flushed and renamed into place.
bool copy_version(const StorageEnv& env, const std::filesystem::path& from, const std::filesystem::path& dir,
                  const std::string& name) {
  auto source = env.files->open_for_read(from);
  // Opening the source first means a missing project file fails before a temporary file is made.
  if (!source) return false;
  return write_file_atomically(env, dir, "." + name, name, [&](WritableFile& out) {
    std::string buffer(1 << 20, '\0');
    for (;;) {
      auto got = source->read(buffer.size(), buffer.data());
      // No result is a read error and abandons the copy; an empty result is the end of the file
      // and completes it.
      if (!got) return false;
      if (got->empty()) return true;
      if (!out.append(*got)) return false;
    }
  }) == WriteResult::written;
}

}  // namespace

// Reads the number between the last dot and the project extension, so a project name may contain
// dots itself: "a.b.000000000090000" plus the extension gives 90000. Names with no dot, no digits
// or another character there have no stamp.
std::optional<VersionStamp> version_stamp(std::string_view file_name) {
  if (!file_name.ends_with(kProjectExtension)) return std::nullopt;
  file_name.remove_suffix(kProjectExtension.size());
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view digits = file_name.substr(dot + 1);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  VersionStamp value = 0;
  constexpr VersionStamp max = ~VersionStamp(0);
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned d = static_cast<unsigned>(c - '0');
    // Tests for overflow before multiplying. With a maximum of 255, value 25 and digit 5 pass
    // because (255 - 5) / 10 is 25, giving 255; digit 6 makes the limit 24, so 256 is refused.
    if (value > (max - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

std::string version_file_name(std::string_view project, std::int64_t ms) {
  std::string digits = std::to_string(clamp_to_epoch(ms));
  // Padding to 15 digits makes names sort by time as plain text: 1700000000000 becomes
  // 001700000000000. list_backup_names relies on this for its oldest-first order.
  if (digits.size() < 15) digits.insert(0, 15 - digits.size(), '0');
  return std::string(project) + "." + digits + std::string(kProjectExtension);
}

std::vector<std::string> list_backup_names(const StorageEnv& env, const std::filesystem::path& backups,
                                           std::string_view project) {
  std::vector<std::string> names;
  auto entries = env.files->list(backups);
  if (!entries) return names;
  const std::string prefix = std::string(project) + ".";
  for (auto& entry : *entries) {
    // The length test stops a short name from matching with its prefix and extension sharing
    // characters.
    if (entry.size() >= prefix.size() + kProjectExtension.size() && entry.starts_with(prefix) &&
        entry.ends_with(kProjectExtension) && is_valid_utf8(entry))
      names.push_back(std::move(entry));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::filesystem::path> backup_before_save(const StorageEnv& env, const std::filesystem::path& projects,
                                                        std::string_view project,
                                                        const std::filesystem::path& project_file) {
  const std::int64_t now = clamp_to_epoch(env.now_ms());
  const auto backups = backups_of(projects);
  const auto stamps = present_stamps(list_backup_names(env, backups, project), now);
  if (!stamps.empty()) {
    const VersionStamp newest = *std::max_element(stamps.begin(), stamps.end());
    // present_stamps has dropped stamps later than now, so this unsigned subtraction cannot wrap
    // around.
    if (static_cast<VersionStamp>(now) - newest < static_cast<VersionStamp>(kVersionSpacingMs)) return std::nullopt;
  }
  const auto name = version_file_name(project, now);
  const bool copied = copy_version(env, project_file, backups, name);  // a failed copy is ignored
  // Pruning follows the copy so that the new version counts among the newest, and it runs even
  // when the copy failed.
  prune_backups(env, backups, project, now);
  if (!copied) return std::nullopt;
  return backups / name;
}

// Keeps the newest kNewestVersionsKept versions, plus the latest one from each of the kDaysKept
// most recent days that have any; the two sets may overlap. Days are counted from the epoch, not
// in local time.
void prune_backups(const StorageEnv& env, const std::filesystem::path& backups, std::string_view project,
                   std::int64_t now_ms) {
  const auto names = list_backup_names(env, backups, project);
  auto stamps = present_stamps(names, clamp_to_epoch(now_ms));
  std::sort(stamps.begin(), stamps.end(), std::greater<>());
  std::set<VersionStamp> keep(stamps.begin(), stamps.begin() + std::min(kNewestVersionsKept, stamps.size()));
  std::set<VersionStamp> days;
  for (const auto stamp : stamps) {
    const VersionStamp day = stamp / kDayMs;
    // Stamps run from newest to oldest, so the first seen of a day is its latest. With room for
    // two days, stamps from days 9, 9, 8 and 5 keep the first of day 9 and the one of day 8, and
    // day 5 ends the loop.
    if (days.contains(day)) continue;
    if (days.size() == kDaysKept) break;
    days.insert(day);
    keep.insert(stamp);
  }
  const std::set<VersionStamp> present(stamps.begin(), stamps.end());
  for (const auto& name : names) {
    const auto stamp = version_stamp(name);
    // Versions with an unreadable or future stamp are not in present and so are left alone.
    if (stamp && present.contains(*stamp) && !keep.contains(*stamp)) env.files->remove(backups / name);
  }
}

Outcome list_backups(const StorageEnv& env, const shell::AppHandle& app, const std::string& name) {
  auto dir = projects_dir(env, app);
  if (!dir) return Outcome::failure(dir.error());
  // Called only to check the name before it serves as a file name prefix; the path itself is not
  // used.
  if (auto path = project_path(*dir, name); !path) return Outcome::failure(path.error());
  return Outcome::success(list_backup_names(env, backups_of(*dir), name));
}

Outcome load_backup(const StorageEnv& env, const shell::AppHandle& app, const std::string& name,
                    const std::string& file) {
  auto dir = projects_dir(env, app);
  if (!dir) return Outcome::failure(dir.error());
  if (auto path = project_path(*dir, name); !path) return Outcome::failure(path.error());
  // The argument is only ever compared with the listed names, never joined to a path.
  const auto names = list_backup_names(env, backups_of(*dir), name);
  const auto found = std::find(names.begin(), names.end(), file);
  if (found == names.end()) return Outcome::failure("That earlier version no longer exists");
  const auto path = backups_of(*dir) / *found;
  const auto info = env.files->stat(path);
  if (!info) return Outcome::failure("Could not read that version");
  // The size is checked before reading, so an oversized file is not loaded into memory.
  if (info->size > kMaxVersionFile) return Outcome::failure("That version is too large");
  auto text = read_project_file(env, path);
  if (!text) {
    // Recognises a read failure by how its text begins and rewords it for a version; other errors
    // pass through unchanged. Rewording that text in read_project_file would silently turn this
    // off.
    if (text.error().starts_with("Could not read")) return Outcome::failure("Could not read that version");
    return Outcome::failure(text.error());
  }
  return Outcome::success(std::move(*text));
}

Outcome list_backups(const shell::AppHandle& app, const std::string& name) {
  return list_backups(StorageEnv::system(), app, name);
}
Outcome load_backup(const shell::AppHandle& app, const std::string& name, const std::string& file) {
  return load_backup(StorageEnv::system(), app, name, file);
}

}  // namespace lib
