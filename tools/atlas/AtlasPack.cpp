// Packs one art sheet (a folder of SVG and PNG sprites) into atlas pages and a JSON index.
//
//   rover_atlas_pack --sheet content/Art/Parts --out build/atlas [--max-page 2048] [--rsvg rsvg-convert]
//
// SVG sources are rasterised with rsvg-convert at the sheet's raster scale (2 unless sprites.json
// says otherwise); PNG sources are taken as they are. Optional <sheet>/sprites.json:
//   { "pixelsPerUnit": 100, "rasterScale": 2, "maxPageSize": 2048,
//     "sprites": { "<name>": { "pivot": [0.5, 0.5], "pixelsPerUnit": 100, "border": [l, b, r, t] } } }
// pivot is normalised with (0, 0) at the bottom left; border is in raster pixels.
// Writes <out>/<Sheet>_<page>.png and <out>/<Sheet>.json; exits non-zero with a message naming the
// file on any error (and writes nothing then).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process's own environment, handed to the spawned converter so that it runs with the same
// settings as this tool.
extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Must stay at least 2: Place draws a ring one pixel wide around each sprite, so two neighbours
// need one pixel of the gap each.
constexpr int kPadding = 2;  // pixels between sprites; the outer one repeats the edge (no bleeding when filtered)

// One sprite from file to atlas. A page of -1 means not placed yet, and Pack relies on that. The
// struct has no destructor, so copies share the surface, which main frees once at the end.
struct Source {
    std::string name;
    fs::path file;
    SDL_Surface* pixels = nullptr;  // RGBA32
    int page = -1, x = 0, y = 0;
};

// Ends the process at once, so code after a failed check may count on the condition having held.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "rover_atlas_pack: %s\n", message.c_str());
    std::exit(1);
}

// Names become file names and JSON keys, so only a plain set of characters is let through and an
// empty name is refused. The cast is needed because isalnum is undefined for negative char values.
bool ValidName(const std::string& n) {
    if (n.empty()) return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

// Runs the converter and waits for it to end, so the PNG is complete on return. Arguments go as a
// list without a shell, so spaces in paths need no quoting.
void Rasterise(const std::string& rsvg, const fs::path& svg, const fs::path& png, double zoom) {
    std::string zoomArg = "--zoom=" + std::to_string(zoom);
    std::string out = png.string(), in = svg.string();
    // The list only points into the named strings above, which must live until the spawn returns;
    // the closing null marks its end.
    std::vector<char*> argv = {const_cast<char*>(rsvg.c_str()), zoomArg.data(), const_cast<char*>("-o"), out.data(), in.data(),
                               nullptr};
    pid_t pid = 0;
    // The spawn call returns an error number, not -1, hence the test against 0. The program is
    // looked up on the PATH when its name has no slash.
    if (posix_spawnp(&pid, rsvg.c_str(), nullptr, nullptr, argv.data(), environ) != 0) Fail("cannot run " + rsvg);
    int status = 0;
    waitpid(pid, &status, 0);
    // A converter killed by a signal has no exit code, so that is tested first and counts as a
    // failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(svg.string() + ": rsvg-convert failed");
}

// Returns a surface the caller must free. Converting every image to RGBA32 gives four bytes a
// pixel whatever the file held, which Row and Place depend on.
SDL_Surface* LoadRgba(const fs::path& file) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) Fail(file.string() + ": " + IMG_GetError());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) Fail(file.string() + ": " + SDL_GetError());
    return rgba;
}

// The pitch is in bytes and may be more than four times the width, so the step is taken on a byte
// pointer before the cast.
uint32_t* Row(SDL_Surface* s, int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch); }

// Copies src into dst at (x, y) and repeats its outermost pixels one pixel further out.
void Place(SDL_Surface* dst, SDL_Surface* src, int x, int y) {
    // Runs one row beyond the sprite on both sides; the clamp turns those rows into the nearest
    // real one. Columns work the same way: for a width of 3, sx goes -1, 0, 1, 2, 3 and reads 0,
    // 0, 1, 2, 2.
    for (int sy = -1; sy <= src->h; ++sy) {
        int ry = std::clamp(sy, 0, src->h - 1);
        uint32_t* in = Row(src, ry);
        int dy = y + sy;
        // With the margin Pack leaves, the ring stays on the page; the test covers positions
        // nearer the edge.
        if (dy < 0 || dy >= dst->h) continue;
        uint32_t* out = Row(dst, dy);
        for (int sx = -1; sx <= src->w; ++sx) {
            int dx = x + sx;
            if (dx < 0 || dx >= dst->w) continue;
            out[dx] = in[std::clamp(sx, 0, src->w - 1)];
        }
    }
}

struct Page {
    int width = 0, height = 0;
};

// Shelf packing, tallest first, into pages of at most maxPage square; each page as small as it can be
// (powers of two).
std::vector<Page> Pack(std::vector<Source*>& sprites, int maxPage) {
    // Reorders the caller's list. Equal heights are ordered by name, so the same sprites give the
    // same layout on every run.
    std::sort(sprites.begin(), sprites.end(), [](const Source* a, const Source* b) {
        if (a->pixels->h != b->pixels->h) return a->pixels->h > b->pixels->h;
        return a->name < b->name;
    });
    std::vector<Page> pages;
    size_t next = 0;
    // Each round fills one page, starting from the first sprite without a place.
    while (next < sprites.size()) {
        // Place greedily into a maxPage square, then shrink the page to what was used.
        int shelfY = kPadding, shelfH = 0, x = kPadding, usedW = 0, usedH = 0;
        int page = static_cast<int>(pages.size());
        size_t placed = 0;
        for (size_t i = next; i < sprites.size(); ++i) {
            Source* s = sprites[i];
            if (s->page >= 0) continue;
            int w = s->pixels->w, h = s->pixels->h;
            x += x & 1;  // even places, so a half-size copy of the page keeps whole pixels
            if (x + w + kPadding > maxPage) {
                // Starts a new shelf below the tallest sprite of this one. With pages of 64 and
                // three sprites of 20 by 24, x runs 2, 24, 46; as 46 + 20 + 2 = 68 is too wide,
                // the third goes to x 2, y 2 + 24 + 2 = 28. The used area is then 46 by 54, which
                // gives a page of 64 by 64.
                shelfY += shelfH + kPadding;
                shelfY += shelfY & 1;
                x = kPadding;
                shelfH = 0;
            }
            if (shelfY + h + kPadding > maxPage) break;  // page full; sorted by height, so later ones go to a new page
            s->page = page, s->x = x, s->y = shelfY;
            x += w + kPadding;
            shelfH = std::max(shelfH, h);
            // The used size includes the margin on the far side, so shrinking the page cannot cut
            // off the edge ring.
            usedW = std::max(usedW, s->x + w + kPadding);
            usedH = std::max(usedH, s->y + h + kPadding);
            ++placed;
        }
        // Nothing went onto an empty page, so another round would meet the same sprite again and
        // the loop would never end.
        if (placed == 0) Fail("sprite " + sprites[next]->name + " does not fit a page of " + std::to_string(maxPage) + " px");
        while (next < sprites.size() && sprites[next]->page >= 0) ++next;
        Page p;
        p.width = 1, p.height = 1;
        while (p.width < usedW) p.width *= 2;
        while (p.height < usedH) p.height *= 2;
        pages.push_back(p);
    }
    return pages;
}

}  // namespace

// Works in stages: options, sheet settings, loading, packing, drawing with checks, then saving.
// The sources live in a map, whose elements never move, so the pointers handed to Pack stay valid
// while it writes each sprite's place back through them.
int main(int argc, char** argv) {
    fs::path sheetDir, outDir;
    std::string rsvg = "rsvg-convert";
    int maxPage = 2048;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves the loop's own index on to the value, so the next round does not read it as an
        // option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail("option " + a + " needs a value");
            return argv[++i];
        };
        if (a == "--sheet") sheetDir = value();
        else if (a == "--out") outDir = value();
        else if (a == "--rsvg") rsvg = value();
        else if (a == "--max-page") maxPage = std::atoi(value().c_str());
        else Fail("unknown option " + a);
    }
    if (sheetDir.empty() || outDir.empty()) Fail("usage: rover_atlas_pack --sheet DIR --out DIR [--max-page N] [--rsvg PATH]");
    if (!fs::is_directory(sheetDir)) Fail(sheetDir.string() + ": not a folder");
    // A path ending in a slash has an empty last part, which the name check below refuses.
    const std::string sheet = sheetDir.filename().string();
    if (!ValidName(sheet)) Fail(sheetDir.string() + ": sheet names use letters, digits, '_', '-' and '.'");

    json meta = json::object();
    const fs::path metaFile = sheetDir / "sprites.json";
    if (fs::exists(metaFile)) {
        std::ifstream in(metaFile);
        // Parsing without exceptions yields a discarded value for broken JSON; that is no object
        // either, so one check covers both cases.
        meta = json::parse(in, nullptr, false);
        if (!meta.is_object()) Fail(metaFile.string() + ": not a JSON object");
    }
    // A missing key gives the fallback, but a key that is present must hold a number above zero;
    // `where` puts the file, and the sprite if there is one, into the message.
    auto number = [&](const json& j, const char* key, double fallback, const std::string& where) {
        if (!j.contains(key)) return fallback;
        if (!j[key].is_number() || j[key].get<double>() <= 0) Fail(where + ": \"" + key + "\" must be a positive number");
        return j[key].get<double>();
    };
    const double sheetPpu = number(meta, "pixelsPerUnit", 100, metaFile.string());
    const double rasterScale = number(meta, "rasterScale", 2, metaFile.string());
    // The sheet's own setting wins over --max-page, which serves as the fallback; a fraction is
    // cut off.
    maxPage = static_cast<int>(number(meta, "maxPageSize", maxPage, metaFile.string()));
    // Checked after both sources are merged. It also stops a --max-page value that is no number,
    // which atoi turns into 0.
    if (maxPage < 16) Fail("page size must be at least 16");

    // No SDL subsystem is started, as only surfaces in memory are used. IMG_Init returns the
    // formats it has ready, so the PNG bit is tested.
    if (SDL_Init(0) != 0 || !(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG)) Fail("cannot start SDL_image");
    fs::create_directories(outDir);
    // Carries the sheet's name, so sheets sharing an output folder keep their temporary files
    // apart.
    fs::path scratch = outDir / (".raster_" + sheet);
    fs::create_directories(scratch);

    std::map<std::string, Source> sources;
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(sheetDir)) files.push_back(e.path());
    // Directory order is unspecified; sorting makes the order of work, and the first error
    // reported, the same each time.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        std::string ext = f.extension().string();
        // The comparison is case-sensitive, and other files, sprites.json among them, are skipped
        // without a message.
        if (ext != ".svg" && ext != ".png") continue;
        std::string name = f.stem().string();
        if (!ValidName(name)) Fail(f.string() + ": sprite names use letters, digits, '_', '-' and '.'");
        if (sources.count(name)) Fail(f.string() + ": sprite " + name + " has both an SVG and a PNG source");
        Source s;
        s.name = name;
        s.file = f;
        if (ext == ".svg") {
            fs::path png = scratch / (name + ".png");
            Rasterise(rsvg, f, png, rasterScale);
            s.pixels = LoadRgba(png);
        } else {
            s.pixels = LoadRgba(f);
        }
        sources.emplace(name, s);
    }
    // All pixels are in memory by now, so the intermediate PNGs are no longer needed.
    fs::remove_all(scratch);
    if (sources.empty()) Fail(sheetDir.string() + ": no SVG or PNG sprites");

    const json spriteMeta = meta.value("sprites", json::object());
    if (!spriteMeta.is_object()) Fail(metaFile.string() + ": \"sprites\" must be an object");
    for (auto& [name, m] : spriteMeta.items()) {
        // An entry without a sprite is an error, so a renamed or misspelt sprite cannot quietly
        // lose its settings.
        if (!sources.count(name)) Fail(metaFile.string() + ": no sprite named " + name + " in the sheet");
        if (!m.is_object()) Fail(metaFile.string() + ": " + name + ": expected an object");
    }

    std::vector<Source*> order;
    for (auto& [n, s] : sources) order.push_back(&s);
    std::vector<Page> pages = Pack(order, maxPage);

    json index;
    index["sheet"] = sheet;
    index["rasterScale"] = rasterScale;
    index["pages"] = json::array();
    std::vector<SDL_Surface*> surfaces;
    for (size_t p = 0; p < pages.size(); ++p) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, pages[p].width, pages[p].height, 32, SDL_PIXELFORMAT_RGBA32);
        if (!s) Fail(SDL_GetError());
        // Zero is fully transparent, which is what the gaps between the edge rings keep.
        SDL_FillRect(s, nullptr, 0);
        surfaces.push_back(s);
        // The file name is built once here and read back when saving, so index and files agree.
        index["pages"].push_back({{"file", sheet + "_" + std::to_string(p) + ".png"}, {"size", {pages[p].width, pages[p].height}}});
    }
    json sprites = json::object();
    for (auto& [name, s] : sources) {
        Place(surfaces[s.page], s.pixels, s.x, s.y);
        const json m = spriteMeta.value(name, json::object());
        const std::string where = metaFile.string() + ": " + name;
        json pivot = m.value("pivot", json::array({0.5, 0.5}));
        if (!pivot.is_array() || pivot.size() != 2 || !pivot[0].is_number() || !pivot[1].is_number())
            Fail(where + ": \"pivot\" must be [x, y]");
        json border = m.value("border", json::array({0, 0, 0, 0}));
        if (!border.is_array() || border.size() != 4) Fail(where + ": \"border\" must be [left, bottom, right, top]");
        for (auto& b : border)
            if (!b.is_number() || b.get<double>() < 0) Fail(where + ": border values must be numbers of at least 0");
        // Left and right are held against the width, bottom and top against the height. Borders
        // may meet but not overlap: 20 + 20 passes on a sprite 40 wide, 21 + 20 does not.
        if (border[0].get<double>() + border[2].get<double>() > s.pixels->w ||
            border[1].get<double>() + border[3].get<double>() > s.pixels->h)
            Fail(where + ": the border is larger than the sprite");
        // The rectangle is in page pixels counted from the top left, while the pivot and border
        // keep their bottom-up sense.
        sprites[name] = {{"page", s.page},
                         {"rect", {s.x, s.y, s.pixels->w, s.pixels->h}},
                         {"pivot", pivot},
                         {"pixelsPerUnit", number(m, "pixelsPerUnit", sheetPpu, where)},
                         {"border", border}};
    }
    index["sprites"] = sprites;
    // Saving starts only after every sprite's settings have passed, so a bad pivot or border stops
    // the run before any page is written.
    for (size_t p = 0; p < surfaces.size(); ++p) {
        fs::path out = outDir / index["pages"][p]["file"].get<std::string>();
        if (IMG_SavePNG(surfaces[p], out.c_str()) != 0) Fail(out.string() + ": " + IMG_GetError());
        SDL_FreeSurface(surfaces[p]);
    }
    for (auto& [n, s] : sources) SDL_FreeSurface(s.pixels);
    // The index last: its time stamp says the sheet is complete.
    fs::path indexFile = outDir / (sheet + ".json");
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(indexFile) << index.dump(1) << "\n";
    IMG_Quit();
    SDL_Quit();
    return 0;
}
