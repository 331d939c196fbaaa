// Helpers of the end-to-end test:
//   picshow-e2e-kit data FOLDER            writes a show of flat-coloured pictures and a fast module;
//                                          picture 3 is a PNG under its .jpg name
//   picshow-e2e-kit values                 prints the colours and the menus' geometry as shell
//                                          assignments for the script
//   picshow-e2e-kit pixels FILE.xwd X Y... prints the colour of each pixel as rrggbb
//   picshow-e2e-kit close WINDOW           asks the window to close, as a window manager does
//   picshow-e2e-kit watch FILE             samples the screen's centre pixel until the screen goes,
//                                          a line "milliseconds rrggbb" into FILE at each change:
//                                          a frame log for a program that writes none
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "jpeg_writer.h"
#include "mo3_writer.h"
#include "picture/frame_buffer.h"
#include "show/pages.h"
#include "show/show_data.h"
#include "support/png_fixtures.h"

namespace {

// The colours of the show pictures (index 0 is the title) and of the menu.
constexpr std::uint32_t ShowColours[ShowPictureCount] = {0xE0C0A0, 0x40C0E0, 0xC04080, 0xE0A030, 0x60E060,
                                                         0xA060E0, 0xE06060, 0x60A0E0, 0xC0C040, 0x40E0C0,
                                                         0xE080C0, 0x80E080, 0xC08040};
constexpr std::uint32_t MenuColour = 0x3070E0;

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return !bytes.empty() && file.good();
}

// A whole frame of one colour.
std::vector<std::uint8_t> FlatRgb(std::uint32_t colour) {
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < DefaultFramePixelCount; ++i) {
    rgb.insert(rgb.end(), {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)});
  }
  return rgb;
}

std::vector<std::uint8_t> FlatJpeg(std::uint32_t colour) {
  return EncodeJpeg(DefaultFrameWidth, DefaultFrameHeight, FlatRgb(colour), {.LumaH = 1, .LumaV = 1, .Quality = 95});
}

// A PNG shows wherever a JPEG does, whatever its name: every build's test opens this one.
constexpr int PngPicture = 3;

std::vector<std::uint8_t> FlatPng(std::uint32_t colour) { return EncodePngRgb(DefaultFrameWidth, DefaultFrameHeight, FlatRgb(colour)); }

// Fourteen orders of 112 rows at speed 3 and tempo 255: 3.3 s an order, so the title stays
// fully faded in from about 1 s to 3.1 s and the second picture takes over at 3.3 s.
std::vector<std::uint8_t> FastModule() {
  mo3::Song song = mo3::PulseSong(3, 255, std::vector<int>(14, 0), {112}, 8000, 48);
  song.Name = "e2e";
  song.RestartOrder = 13;
  return mo3::WriteMo3(song);
}

int WriteData(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  bool written = WriteFile(folder / DataFileName(MenuPicturePath), FlatJpeg(MenuColour)) &&
                 WriteFile(folder / DataFileName(MusicPath), FastModule());
  for (int index = 0; index < ShowPictureCount; ++index) {
    std::uint32_t colour = ShowColours[index];
    written = written && WriteFile(folder / DataFileName(ShowPicturePaths[index]),
                                   index == PngPicture ? FlatPng(colour) : FlatJpeg(colour));
  }
  if (!written) std::fprintf(stderr, "picshow-e2e-kit: cannot write the data into %s\n", folder.c_str());
  return written ? 0 : 1;
}

int PrintValues() {
  for (int index = 0; index < ShowPictureCount; ++index) {
    std::printf("picture_%d=%06x picture_file_%d=%s\n", index, ShowColours[index], index,
                std::string(DataFileName(ShowPicturePaths[index])).c_str());
  }
  std::printf("menu=%06x menu_file=%s marker=%06x\n", MenuColour, std::string(DataFileName(MenuPicturePath)).c_str(),
              MarkerColour);
  std::printf("marker_column=%d marker_reach=%d marker_size=%d\n", MarkerColumn, MarkerReach, MarkerSize);
  std::printf("made_menu=%06x\n", MadeMenuBackground);
  for (int entry = FirstMenuEntry; entry <= LastMenuEntry; ++entry) std::printf("marker_row_%d=%d\n", entry, MarkerRow(entry));
  // A show of one's own at 640x480: the frame's size at its start.
  MenuLayout made = OwnMenuLayout();
  std::printf("made_first_row=%d made_row_step=%d made_rows=%d\n", made.FirstRow, made.RowStep, made.EntriesPerColumn);
  std::printf("made_first_column=%d made_column_step=%d made_columns=%d\n", made.FirstColumn, made.ColumnStep,
              made.ColumnsPerPage);
  return 0;
}

// ---- screenshots: the X window dump format ----

std::uint32_t BigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return std::uint32_t(bytes[offset]) << 24 | std::uint32_t(bytes[offset + 1]) << 16 |
         std::uint32_t(bytes[offset + 2]) << 8 | bytes[offset + 3];
}

struct Dump {
  std::uint32_t width = 0, height = 0, bitsPerPixel = 0, bytesPerLine = 0, byteOrder = 0;
  std::uint32_t masks[3] = {};
  std::size_t pixelsAt = 0;
  std::vector<std::uint8_t> bytes;
};

std::uint32_t HeaderField(const Dump& dump, int index) { return BigEndian32(dump.bytes, std::size_t(index) * 4); }

bool ReadDump(const char* path, Dump& dump) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  if (error) return false;
  dump.bytes.resize(size);
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(dump.bytes.data()), std::streamsize(size));
  if (dump.bytes.size() < 100 || HeaderField(dump, 1) != 7) return false;
  dump.width = HeaderField(dump, 4), dump.height = HeaderField(dump, 5);
  dump.byteOrder = HeaderField(dump, 7);
  dump.bitsPerPixel = HeaderField(dump, 11), dump.bytesPerLine = HeaderField(dump, 12);
  for (int channel = 0; channel < 3; ++channel) dump.masks[channel] = HeaderField(dump, 14 + channel);
  dump.pixelsAt = HeaderField(dump, 0) + std::size_t(HeaderField(dump, 19)) * 12;
  bool trueColour = dump.bitsPerPixel == 24 || dump.bitsPerPixel == 32;
  return trueColour && dump.bytes.size() >= dump.pixelsAt + std::size_t(dump.bytesPerLine) * dump.height;
}

std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  return (pixel & mask) >> __builtin_ctz(mask) & 0xFF;
}

std::uint32_t PixelAt(const Dump& dump, std::uint32_t x, std::uint32_t y) {
  std::uint32_t size = dump.bitsPerPixel / 8;
  std::size_t at = dump.pixelsAt + std::size_t(y) * dump.bytesPerLine + std::size_t(x) * size;
  std::uint32_t pixel = 0;
  for (std::uint32_t i = 0; i < size; ++i) {
    std::uint32_t shift = dump.byteOrder == 0 ? 8 * i : 8 * (size - 1 - i);  // 0: least significant first
    pixel |= std::uint32_t(dump.bytes[at + i]) << shift;
  }
  return Channel(pixel, dump.masks[0]) << 16 | Channel(pixel, dump.masks[1]) << 8 | Channel(pixel, dump.masks[2]);
}

int PrintPixels(int count, char** coordinates, const char* path) {
  Dump dump;
  if (!ReadDump(path, dump) || count % 2 != 0) {
    std::fprintf(stderr, "picshow-e2e-kit: %s is not a true-colour window dump\n", path);
    return 1;
  }
  for (int i = 0; i + 1 < count; i += 2) {
    auto x = std::uint32_t(std::strtoul(coordinates[i], nullptr, 10));
    auto y = std::uint32_t(std::strtoul(coordinates[i + 1], nullptr, 10));
    if (x >= dump.width || y >= dump.height) return 1;
    std::printf("%s%06x", i ? " " : "", PixelAt(dump, x, y));
  }
  std::printf("\n");
  return 0;
}

int RequestClose(const char* windowText) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  Window window = std::strtoul(windowText, nullptr, 0);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent ? 0 : 1;
}

int ScreenGone(Display*) { std::exit(0); }

int WatchCentre(const char* path) {
  Display* display = XOpenDisplay(nullptr);
  std::FILE* log = std::fopen(path, "w");
  if (!display || !log) return 1;
  XSetIOErrorHandler(ScreenGone);
  Window root = DefaultRootWindow(display);
  int x = DisplayWidth(display, DefaultScreen(display)) / 2, y = DisplayHeight(display, DefaultScreen(display)) / 2;
  const auto start = std::chrono::steady_clock::now();
  long previous = -1;
  for (;;) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 1;
    unsigned long pixel = XGetPixel(image, 0, 0);
    auto colour = long(Channel(std::uint32_t(pixel), std::uint32_t(image->red_mask)) << 16 |
                       Channel(std::uint32_t(pixel), std::uint32_t(image->green_mask)) << 8 |
                       Channel(std::uint32_t(pixel), std::uint32_t(image->blue_mask)));
    XDestroyImage(image);
    if (colour != previous) {
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      std::fprintf(log, "%lld %06lx\n", static_cast<long long>(elapsed.count()), colour);
      std::fflush(log);
      previous = colour;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "data" && argc == 3) return WriteData(argv[2]);
  if (command == "values" && argc == 2) return PrintValues();
  if (command == "pixels" && argc >= 3) return PrintPixels(argc - 3, argv + 3, argv[2]);
  if (command == "close" && argc == 3) return RequestClose(argv[2]);
  if (command == "watch" && argc == 3) return WatchCentre(argv[2]);
  std::fprintf(stderr,
               "usage: picshow-e2e-kit data FOLDER | values | pixels FILE.xwd X Y... | close WINDOW | watch FILE\n");
  return 2;
}
