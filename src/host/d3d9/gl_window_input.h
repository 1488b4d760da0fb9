// The window's keyboard, mouse and game-controller events, fed to the input stand-ins
// (host/input/input_machine.h) as the device's window receives them.
//
//   D3D9GLWindowInput input;
//   SDL_Event event;
//   while (SDL_PollEvent(&event)) input.Feed(event);
//
// Thread contract: the thread that owns the window.
#pragma once

#include <SDL2/SDL.h>

class D3D9GLWindowInput
{
public:
    D3D9GLWindowInput() = default;
    ~D3D9GLWindowInput();
    D3D9GLWindowInput(const D3D9GLWindowInput&) = delete;
    D3D9GLWindowInput& operator=(const D3D9GLWindowInput&) = delete;

    void Feed(const SDL_Event& event);

private:
    void FeedPad();
    SDL_GameController* pad_ = nullptr;
};
