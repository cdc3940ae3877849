// Films the top-left 1440x900 of the X screen for the first paint benchmark: grabs it as fast as
// it can for SECONDS, writes each frame as OUT/frame-NNN.ppm and prints one line per frame: its
// time since the start in ms and its share of near-white pixels (every channel 240 or more).
//   bench_screen_film SECONDS OUT
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_screen_film SECONDS OUT\n");
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  const std::string out = argv[2];
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  Window root = DefaultRootWindow(display);
  const int w = 1440, h = 900;
  struct Frame {
    double ms;
    double white;
    std::vector<unsigned char> rgb;
  };
  std::vector<Frame> frames;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms > seconds * 1000) break;
    XImage* image = XGetImage(display, root, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!image) break;
    Frame f{ms, 0, std::vector<unsigned char>(static_cast<std::size_t>(w) * h * 3)};
    std::size_t white = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        unsigned long p = image->bits_per_pixel == 32
                              ? reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line)[x]
                              : XGetPixel(image, x, y);
        unsigned char r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        unsigned char* o = &f.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        o[0] = r, o[1] = g, o[2] = b;
        if (r >= 240 && g >= 240 && b >= 240) ++white;
      }
    }
    XDestroyImage(image);
    f.white = static_cast<double>(white) / (static_cast<double>(w) * h);
    frames.push_back(std::move(f));
  }
  for (std::size_t n = 0; n < frames.size(); ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame-%03zu.ppm", n);
    if (FILE* file = std::fopen((out + name).c_str(), "wb")) {
      std::fprintf(file, "P6\n%d %d\n255\n", w, h);
      std::fwrite(frames[n].rgb.data(), 1, frames[n].rgb.size(), file);
      std::fclose(file);
    }
    std::printf("%.0f %.4f\n", frames[n].ms, frames[n].white);
  }
  XCloseDisplay(display);
  return 0;
}
