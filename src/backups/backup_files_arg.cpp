// The `files` argument of write_backup, checked whole before anything is written.
#include <vector>

#include "backups/backup_folder.hpp"

namespace backups {

namespace {

using json = nlohmann::json;

// Finds the entries of the top-level `files` list that give `name` or `data` twice; the parsed
// arguments keep only the last of them.
class DuplicateFinder : public json::json_sax_t {
 public:
  // Slots line up with the indexes of the parsed list, because each element adds one, whatever its
  // type. The list [5, {name, name, data}, [a, b]] gives three slots: empty, name, empty.
  std::vector<std::string> duplicated;  // per entry: the key given twice, or empty

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    open(true);
    return true;
  }
  bool key(string_t& k) override {
    Frame& f = frames_.back();
    f.key = k;
    if (in_entry() && (k == "name" || k == "data")) {
      bool& seen = k == "name" ? f.seen_name : f.seen_data;
      // Only the first repeat in an entry is kept, so the keys name, data, data, name record data.
      if (seen && duplicated.back().empty()) duplicated.back() = k;
      seen = true;
    }
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    // Worked out before open pushes this array's own frame. One open frame means the key belongs
    // to the top-level object, so a files key nested deeper is not taken for the argument.
    const bool files_list = frames_.size() == 1 && frames_[0].key == "files";
    open(false);
    frames_.back().files_list = files_list;
    if (files_list) duplicated.clear();  // a later `files` replaces an earlier one
    return true;
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const json::exception&) override { return false; }

 private:
  struct Frame {
    bool object = false;
    bool files_list = false;
    std::string key;
    bool seen_name = false, seen_data = false;
  };

  // The current frame is an entry object directly inside the files list.
  bool in_entry() const {
    // Frame 0 is the top-level object, 1 the files list and 2 the entry. A name key in an object
    // nested inside an entry sits four frames deep and is not counted.
    return frames_.size() == 3 && frames_[2].object && frames_[1].files_list;
  }
  void open(bool object) {
    // The parent is checked before the push. An object or array directly in the list gets its slot
    // here, and that slot stays the last one until the element closes, which is what lets key
    // write to duplicated.back().
    if (!frames_.empty() && frames_.back().files_list) duplicated.emplace_back();
    frames_.push_back(Frame{object});
  }
  // A plain value in the list needs an empty slot too, or the slots of later entries would shift.
  bool value() {
    if (!frames_.empty() && frames_.back().files_list) duplicated.emplace_back();
    return true;
  }
  bool close() {
    frames_.pop_back();
    return true;
  }
  std::vector<Frame> frames_;
};

std::vector<std::string> duplicated_entries(const std::string& args_text) {
  DuplicateFinder finder;
  if (!json::sax_parse(args_text, &finder)) return {};
  return finder.duplicated;
}

}  // namespace

// Entries are checked in list order and the first bad one ends the read with a single rejection,
// so no partial list comes back. Other keys in an entry object are ignored.
std::optional<std::vector<BackupFile>> read_backup_files(lib::Args& args, const std::string& args_text) {
  const json* list = args.value("files");
  if (!list) return std::nullopt;
  if (!list->is_array()) {
    args.reject("files", "invalid type: " + lib::describe_json(*list) + ", expected a sequence");
    return std::nullopt;
  }
  const auto duplicated = duplicated_entries(args_text);
  std::vector<BackupFile> files;
  files.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json& entry = (*list)[i];
    const json* name = nullptr;
    const json* data = nullptr;
    if (entry.is_object()) {
      // The bound covers the empty result that duplicated_entries gives for text that does not
      // parse. The check has to use that result because the parsed entry shows just one value for
      // a repeated key.
      if (i < duplicated.size() && !duplicated[i].empty()) {
        args.reject("files", "duplicate field `" + duplicated[i] + "`");
        return std::nullopt;
      }
      for (const char* field : {"name", "data"}) {
        auto it = entry.find(field);
        if (it == entry.end()) {
          args.reject("files", std::string("missing field `") + field + "`");
          return std::nullopt;
        }
        (std::string_view(field) == "name" ? name : data) = &*it;
      }
    } else if (entry.is_array()) {
      if (entry.size() != 2) {
        args.reject("files", "invalid length " + std::to_string(entry.size()) + ", expected struct BackupFile with 2 elements");
        return std::nullopt;
      }
      name = &entry[0];
      data = &entry[1];
    } else {
      args.reject("files", "invalid type: " + lib::describe_json(entry) + ", expected struct BackupFile");
      return std::nullopt;
    }
    // Both pointers are set here, from the two fields found or from the two elements of a pair.
    for (const json* field : {name, data}) {
      if (!field->is_string()) {
        args.reject("files", "invalid type: " + lib::describe_json(*field) + ", expected a string");
        return std::nullopt;
      }
    }
    files.push_back({name->get<std::string>(), data->get<std::string>()});
  }
  return files;
}

}  // namespace backups
