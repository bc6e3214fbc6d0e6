// Writes every sound and music track of the game as 16-bit mono WAV into the folder given.
#include "Effects.h"
#include "Music.h"

#include <cstdio>
#include <filesystem>

// Exits with 2 for wrong arguments and 1 when a clip cannot be written. Clips written before a
// failure stay in the folder.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rover_soundgen OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    // The error code form does not throw on a file system error; a folder that cannot be made
    // shows up as the first failed write.
    std::filesystem::create_directories(out, ec);
    int written = 0;
    auto write = [&](const std::map<std::string, soundgen::Buffer>& clips) {
        for (const auto& [name, buffer] : clips) {
            const auto file = out / (name + ".wav");
            if (!soundgen::WriteWav(file.string(), buffer)) {
                std::fprintf(stderr, "rover_soundgen: cannot write %s\n", file.string().c_str());
                return false;
            }
            ++written;
        }
        return true;
    };
    // Music is rendered only after the effects have been written, so an early failure skips that
    // work.
    if (!write(soundgen::MakeEffects()) || !write(soundgen::MakeMusic())) return 1;
    std::printf("rover_soundgen: %d clips in %s\n", written, out.string().c_str());
    return 0;
}
