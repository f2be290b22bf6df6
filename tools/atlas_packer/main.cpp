// Packs a folder of PNG frames into one sprite atlas: a texture and its ".spriteatlas".
//
//   atlas_packer --frames DIR --key Assets/Game/res/spriteatlas/<tag>.spriteatlas --root OUT
//
// Writes OUT/Game/res/spriteatlas/<tag>.spriteatlas and <tag>.png beside it. Each frame is a
// sprite named after its file stem, with a centred pivot and 100 pixels per unit. Frames are
// placed in rows by height, 2 pixels apart, in the smallest square power-of-two texture that
// holds them. Exits 1 on bad input, 0 otherwise; files that did not change are left alone.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "platform/render/Texture.h"

namespace fs = std::filesystem;

namespace {

// Loads the PNG frames, finds the smallest sheet that holds them, copies their pixels into it and
// writes the sheet with a JSON description. The frames stay in name order for the output, while
// place() works on a second list of pointers in height order and stores the positions in the same
// Frame objects. Both orders are fixed by sorting, so the layout does not depend on how the
// directory lists its files.
struct Frame {
    std::string name;
    plat::TexturePtr tex;
    int x = 0, y = 0;
};

constexpr int kPad = 2;
constexpr int kMaxSide = 4096;

// Fills rows from left to right and returns false when the frames do not fit; positions left by a
// failed try are overwritten by the next one. Three 30x20 frames with side 64 go to (2, 2), then
// (2, 24), as 34 + 30 + 2 = 66 is too wide, and the third fails at 46 + 20 + 2 = 68. Side 128
// takes them in one row, at x 2, 34 and 66.
bool place(std::vector<Frame*>& order, int side) {
    int x = kPad, y = kPad, rowH = 0;
    for (Frame* f : order) {
        int w = f->tex->width(), h = f->tex->height();
        if (x + w + kPad > side) {
            x = kPad;
            y += rowH + kPad;
            rowH = 0;
        }
        // Width is tested again after the wrap, because a frame may be too wide even for an empty
        // row.
        if (x + w + kPad > side || y + h + kPad > side) return false;
        f->x = x;
        f->y = y;
        x += w + kPad;
        rowH = std::max(rowH, h);
    }
    return true;
}

bool sameBytes(const fs::path& p, const std::string& bytes) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened counts as different and so gets written.
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str() == bytes;
}

bool writeIfChanged(const fs::path& p, const std::string& bytes) {
    if (sameBytes(p, bytes)) {
        // Touched, so the build sees the output as current.
        std::error_code ec;
        // An error here is ignored, as the content is already right.
        fs::last_write_time(p, fs::file_time_type::clock::now(), ec);
        return true;
    }
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int usage() {
    std::cerr << "usage: atlas_packer --frames DIR --key Assets/Game/.../<tag>.spriteatlas --root OUT\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string framesDir, key, root;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--frames")
            framesDir = argv[i + 1];
        else if (a == "--key")
            key = argv[i + 1];
        else if (a == "--root")
            root = argv[i + 1];
        else
            return usage();
    }
    const std::string prefix = "Assets/";
    // rfind from position 0 tests for a prefix. The key must have it because the output path below
    // cuts that many characters off.
    if (framesDir.empty() || root.empty() || key.rfind(prefix, 0) != 0 ||
        fs::path(key).extension() != ".spriteatlas")
        return usage();

    std::vector<Frame> frames;
    std::error_code ec;
    // A missing folder gives an empty loop and sets ec, which is reported after it. Subfolders are
    // not entered.
    for (const auto& e : fs::directory_iterator(framesDir, ec)) {
        if (!e.is_regular_file() || e.path().extension() != ".png") continue;
        Frame f;
        f.name = e.path().stem().string();
        f.tex = plat::Texture::loadFile(e.path().string());
        if (!f.tex || !f.tex->hasPixels()) {
            std::cerr << "atlas_packer: cannot read " << e.path() << "\n";
            return 1;
        }
        frames.push_back(std::move(f));
    }
    if (ec || frames.empty()) {
        std::cerr << "atlas_packer: no PNG frames in " << framesDir << "\n";
        return 1;
    }
    std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.name < b.name; });
    std::vector<Frame*> order;
    // These pointers aim into the vector, so frames must not grow or be sorted again from here on.
    for (Frame& f : frames)
        order.push_back(&f);
    // Tall frames go first so that the frames of a row have similar heights. The stable sort keeps
    // name order among equal heights.
    std::stable_sort(order.begin(), order.end(),
                     [](const Frame* a, const Frame* b) { return a->tex->height() > b->tex->height(); });
    // Tries 64, 128 and so on up to 4096. A failure at 4096 doubles side to 8192, which is how the
    // check below knows that nothing fitted.
    int side = 64;
    while (side <= kMaxSide && !place(order, side))
        side *= 2;
    if (side > kMaxSide) {
        std::cerr << "atlas_packer: the frames do not fit in " << kMaxSide << " pixels\n";
        return 1;
    }

    // Zero-filled, so the gaps between frames are transparent. The cast makes the product a
    // size_t.
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4, 0);
    for (const Frame& f : frames) {
        const auto& src = f.tex->pixels();
        const int w = f.tex->width(), h = f.tex->height();
        // Source rows are packed tightly while target rows are side pixels long, so they are
        // copied one by one. A frame at (2, 2) in a 64 sheet starts at byte (2 * 64 + 2) * 4 =
        // 520.
        for (int row = 0; row < h; ++row)
            std::copy_n(src.begin() + static_cast<long>(row) * w * 4, w * 4,
                        rgba.begin() + (static_cast<long>(f.y + row) * side + f.x) * 4);
    }
    auto atlasTex = plat::Texture::create(side, side, std::move(rgba));
    std::vector<uint8_t> png = atlasTex->encodePng();
    if (png.empty()) {
        std::cerr << "atlas_packer: cannot encode the texture\n";
        return 1;
    }

    const std::string tag = fs::path(key).stem().string();
    plat::Json desc;
    desc["texture"] = tag + ".png";
    plat::Json sprites = plat::Json::array();
    for (const Frame& f : frames)
        sprites.push_back({{"name", f.name},
                           {"rect", {f.x, f.y, f.tex->width(), f.tex->height()}},
                           {"pivot", {0.5, 0.5}},
                           {"ppu", 100}});
    desc["sprites"] = sprites;

    // Assets/Game/a.spriteatlas under OUT becomes OUT/Game/a.spriteatlas.
    fs::path outAtlas = fs::path(root) / key.substr(prefix.size());
    fs::create_directories(outAtlas.parent_path(), ec);
    // The texture goes first, and if it fails the description is not written. A folder that could
    // not be created also shows up here, as a failed write.
    if (!writeIfChanged(outAtlas.parent_path() / (tag + ".png"), std::string(png.begin(), png.end())) ||
        !writeIfChanged(outAtlas, desc.dump(2) + "\n")) {
        std::cerr << "atlas_packer: cannot write " << outAtlas << "\n";
        return 1;
    }
    return 0;
}
