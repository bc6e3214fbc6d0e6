// The game's executable. Until the window and the first scene exist it only reports itself.
#include "engine/base/Log.h"

int main(int argc, char** argv) {
    engine::log::Info("rover_game: starting");
    return 0;
}
