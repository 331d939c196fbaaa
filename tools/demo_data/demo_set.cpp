/*
 * Builds each file of the default show in memory and writes the set into a folder. DemoFileNames
 * fixes which files make up the set and their order. MakeDemoFile produces one file's bytes by
 * matching its name. WriteDemoSet checks the folder first and then writes every file through a
 * temporary .partial file.
 */
#include "demo_set.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "canvas.h"
#include "jpeg_writer.h"
#include "mo3_writer.h"
#include "pictures.h"
#include "platform/show_files.h"
#include "tune.h"

namespace demo {
namespace {

// The bytes go to `path.partial` first and are renamed over `path` only after the stream reports
// success. The inner scope closes the stream, so its data is flushed before the rename.
bool WriteFileReplacing(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::path partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  return !error;
}

// 4:4:4 at quality 90: the pictures' fine lines keep their colours.
std::vector<std::uint8_t> PictureFile(const Canvas& canvas) {
  return EncodeJpeg(canvas.Width, canvas.Height, QuantiseRgb(canvas), {.LumaH = 1, .LumaV = 1, .Quality = 90});
}

}  // namespace

std::vector<std::string> DemoFileNames() {
  std::vector<std::string> names;
  for (const char* path : ShowPicturePaths) names.emplace_back(DataFileName(path));
  names.emplace_back(DataFileName(MenuPicturePath));
  names.emplace_back(DataFileName(MusicPath));
  return names;
}

std::vector<std::uint8_t> MakeDemoFile(const std::string& name) {
  if (name == DataFileName(MusicPath)) return mo3::WriteMo3(ComposeSulvane());
  if (name == DataFileName(MenuPicturePath)) return PictureFile(DrawMenuPicture());
  for (int index = 0; index < ShowPictureCount; index++) {
    if (name == DataFileName(ShowPicturePaths[index])) return PictureFile(DrawShowPicture(index));
  }
  return {};
}

// The pictures and modules in `folder` that are not the set's own, in name order.
std::vector<std::string> OtherShowFiles(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  std::vector<std::string> others;
  std::error_code error;
  // With the error_code overload an unreadable folder gives an empty iteration rather than an
  // exception, so it yields no other files.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    if (IsShowFileName(name) && std::find(names.begin(), names.end(), name) == names.end()) others.push_back(name);
  }
  std::sort(others.begin(), others.end(), NaturalNameOrder);
  return others;
}

WriteReport WriteDemoSet(const std::filesystem::path& folder, bool overwrite) {
  WriteReport report;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    report.Error = "cannot create " + folder.string() + ": " + error.message();
    return report;
  }
  std::vector<std::string> names = DemoFileNames();
  // Any picture or module not in the set stops the write before anything is touched, even with
  // overwrite.
  std::vector<std::string> others = OtherShowFiles(folder, names);
  if (!others.empty()) {
    report.Error = folder.string() + " holds pictures or a module of another show (" + others.front() +
                   (others.size() > 1 ? ", ..." : "") + "): the default show is written only where no other is";
    return report;
  }
  if (!overwrite) {
    for (const std::string& name : names) {
      if (!std::filesystem::exists(folder / name)) report.Missing.push_back(name);
    }
    // Fewer missing files than names means some or all of the files are there. When all are
    // present, Missing is empty and Written stays 0, which the caller treats as nothing to write.
    if (report.Missing.size() < names.size()) return report;
    report.Missing.clear();
  }
  for (const std::string& name : names) {
    std::filesystem::path path = folder / name;
    std::vector<std::uint8_t> bytes = MakeDemoFile(name);
    // An empty result counts as a failure. Files written before a failure stay written, and
    // Written counts them.
    if (bytes.empty() || !WriteFileReplacing(path, bytes)) {
      report.Error = "cannot write " + path.string();
      return report;
    }
    report.Written++;
  }
  return report;
}

}  // namespace demo
