// Build-time tool: turns the assets/ folder into the program's constant asset
// table. It writes a C++ table (sorted byte-wise by path, with each file's
// SHA-256 and times, which are SOURCE_DATE_EPOCH when it is set) and an
// assembler file that includes the bytes with .incbin, so large images cost
// nothing to compile. The UI font is embedded the
// same way, outside the table.
//
// usage: embed_assets <assets dir> <table.cpp> <data.S> <font.ttf>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Compact SHA-256 (FIPS 180-4).
class Sha256 {
 public:
  std::array<uint8_t, 32> digest(const std::vector<uint8_t>& data) {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<uint8_t> msg = data;
    const uint64_t bit_len = static_cast<uint64_t>(data.size()) * 8;
    msg.push_back(0x80);
    while (msg.size() % 64 != 56) msg.push_back(0);
    for (int i = 7; i >= 0; --i) msg.push_back(static_cast<uint8_t>(bit_len >> (i * 8)));
    for (size_t off = 0; off < msg.size(); off += 64) block(h, &msg[off]);
    std::array<uint8_t, 32> out{};
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) out[i * 4 + j] = static_cast<uint8_t>(h[i] >> (24 - j * 8));
    return out;
  }

 private:
  static uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  static void block(uint32_t* h, const uint8_t* p) {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = (uint32_t(p[i * 4]) << 24) | (uint32_t(p[i * 4 + 1]) << 16) | (uint32_t(p[i * 4 + 2]) << 8) | p[i * 4 + 3];
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
  }
};

std::vector<uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else
      out += static_cast<char>(c);
  }
  return out + "\"";
}

// Assembler strings: quotes and backslashes in the path are escaped.
std::string asm_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Both outputs are always rewritten: the assembler does not track .incbin
// inputs, so the data object must be rebuilt whenever this tool runs.
void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: embed_assets <assets dir> <table.cpp> <data.S> <font.ttf>\n");
    return 2;
  }
  const fs::path root = fs::absolute(argv[1]);
  std::optional<uint64_t> source_date_epoch;
  if (const char* env = std::getenv("SOURCE_DATE_EPOCH"); env && *env) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(env, &end, 10);
    if (*end != '\0' || errno != 0 || env[0] == '-') {
      std::fprintf(stderr, "embed_assets: SOURCE_DATE_EPOCH is not a number of seconds: %s\n", env);
      return 2;
    }
    source_date_epoch = v;
  }
  struct File {
    std::string rel;
    fs::path abs;
  };
  std::vector<File> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    files.push_back({fs::relative(e.path(), root).generic_string(), e.path()});
  }
  // Byte-wise order (std::string compares as unsigned char).
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.rel < b.rel; });

  std::ostringstream s;
  s << "# generated by embed_assets\n\t.section .rodata\n";
  std::ostringstream t;
  t << "// generated by embed_assets from assets/: do not edit\n#include \"pictures/assets.h\"\n\n"
       "extern \"C\" {\n";
  for (size_t i = 0; i < files.size(); ++i) t << "extern const unsigned char orvane_asset_" << i << "[];\n";
  t << "extern const unsigned char orvane_ui_font[];\nextern const unsigned char orvane_ui_font_end[];\n}\n\n"
       "namespace orvane {\nnamespace {\nconst AssetEntry kEntries[] = {\n";
  Sha256 sha;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto bytes = read_all(files[i].abs);
    const auto digest = sha.digest(bytes);
    s << "\t.balign 16\n\t.global orvane_asset_" << i << "\norvane_asset_" << i << ":\n\t.incbin "
      << asm_string(files[i].abs.string()) << "\n";
    // Nothing reads these times; with SOURCE_DATE_EPOCH set, every one is
    // that moment, so two builds of one commit give the same table whatever
    // the checkout's times (a clone's are its moment, an unpacked tarball's
    // are older).
    struct statx stx {};
    bool have_mtime = false, have_btime = false;
    uint64_t mtime = 0, btime = 0;
    if (statx(AT_FDCWD, files[i].abs.c_str(), 0, STATX_MTIME | STATX_BTIME, &stx) == 0) {
      if ((stx.stx_mask & STATX_MTIME) && stx.stx_mtime.tv_sec >= 0) {
        have_mtime = true;
        mtime = uint64_t(stx.stx_mtime.tv_sec);
      }
      if ((stx.stx_mask & STATX_BTIME) && stx.stx_btime.tv_sec >= 0) {
        have_btime = true;
        btime = uint64_t(stx.stx_btime.tv_sec);
      }
    }
    if (source_date_epoch) {
      mtime = *source_date_epoch;
      btime = *source_date_epoch;
    }
    t << "  {" << c_string(files[i].rel) << ", {orvane_asset_" << i << ", " << bytes.size() << "}, {";
    for (size_t j = 0; j < digest.size(); ++j) t << (j ? "," : "") << unsigned(digest[j]);
    t << "}, ";
    t << (have_mtime ? "std::optional<uint64_t>{" + std::to_string(mtime) + "ULL}" : std::string("std::nullopt"))
      << ", ";
    t << (have_btime ? "std::optional<uint64_t>{" + std::to_string(btime) + "ULL}" : std::string("std::nullopt"))
      << "},\n";
  }
  t << "};\n}  // namespace\n\n"
       "std::span<const AssetEntry> Assets::entries() { return kEntries; }\n\n"
       "std::span<const std::uint8_t> embedded_ui_font() {\n"
       "  return {orvane_ui_font, static_cast<std::size_t>(orvane_ui_font_end - orvane_ui_font)};\n}\n"
       "}  // namespace orvane\n";
  s << "\t.balign 16\n\t.global orvane_ui_font\norvane_ui_font:\n\t.incbin "
    << asm_string(fs::absolute(argv[4]).string()) << "\n\t.global orvane_ui_font_end\norvane_ui_font_end:\n\t.byte 0\n";
  s << "\t.section .note.GNU-stack,\"\",@progbits\n";
  write_file(argv[2], t.str());
  write_file(argv[3], s.str());
  return 0;
}
