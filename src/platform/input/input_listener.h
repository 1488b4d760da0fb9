// Input listeners: the game's input consumers. A listener sits at one of nine levels of an input
// user; every frame the user calls the listeners of levels 0..7 (level 8 parks a listener without
// input). Consumers move between levels to take or give up input.
//
//   class MenuInput final : public PadListener {
//       void OnInput() override {
//           InputPadBlock* block = PadListener_ClaimPad(this);   // reads through this listener's masks
//           if (block->pad.pressed & ButtonMap_Resolve(block, 6) & block->currentMask->buttonMask) ...
//       }
//   };
//   auto* menu = new MenuInput;                         // listeners live on the heap
//   InputManager_AddListener(menu, InputManager_Get(), 0, 8);   // parked
//   menu->RequestLevel(2);                              // takes effect at the next update
//   delete menu;                                        // removes it from the manager
//
// Thread contract: main thread. The callbacks run while the manager's lock is held; they may
// request level moves but must not add, remove or delete listeners of the same manager.
#pragma once

#include <cstdint>

class InputUser;
struct InputPadBlock;

inline constexpr std::int32_t kInputLevelCount = 9;
inline constexpr std::int32_t kInputParkedLevel = 8;
inline constexpr std::int32_t kPadListenerHandlers = 11;

// What a consumer may read from the pad block; all set at the start of each frame.
struct InputValidMask
{
    std::uint32_t buttonMask; // bits of `buttons` a consumer may see
    std::uint32_t spareMask;  // reset with the others; nothing reads it
    std::uint8_t axisMask;    // bit 0 leftX, 1 leftY, 2 rightX, 3 rightY
};
inline constexpr InputValidMask kInputAllValid{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF};

class InputListener
{
public:
    InputListener() = default;
    // Removes the listener from its user (and drops its pending move).
    virtual ~InputListener();
    // The derived class's handler (PadListener calls it from Update).
    virtual void OnInput() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    // Queues a move to `level` (0..8) on the listener's user, or on the manager's first user when it
    // has none yet; the move happens at the next InputManager_Update.
    virtual void RequestLevel(std::int32_t level);
    virtual void OnAttached() {}
    virtual void OnDetached() {}

    InputListener(const InputListener&) = delete;
    InputListener& operator=(const InputListener&) = delete;

    std::uint32_t derivedWord = 0; // free for derived classes
    std::int32_t level = kInputParkedLevel;
    InputUser* user = nullptr; // set by the manager and the user only
};

// Owned helper objects of a pad listener, deleted with it.
class InputHandler
{
public:
    virtual ~InputHandler() = default;
};

class PadListener : public InputListener
{
public:
    PadListener() = default;
    ~PadListener() override;
    // Copies the user's base mask into this listener's own mask, then OnInput.
    void Update() override;
    void OnAttached() override { Update(); }
    // As the base; a move to level 8 also clears this listener's mask (nothing valid).
    void RequestLevel(std::int32_t level) override;

    // Takes ownership; false (the caller keeps it) when eleven are held already.
    bool AddHandler(InputHandler* handler);

    InputValidMask mask{};
    InputHandler* handlers[kPadListenerHandlers] = {};
    std::int32_t handlerCount = 0;
};

// The held buttons a consumer may see: bits & the block's current valid button mask & its held
// buttons. 0 for a null block or a block without a current mask.
std::uint32_t InputListener_GetMask(const InputPadBlock* block, std::uint32_t bits);

// Points the user's current mask at the listener's own mask and returns the user's pad block, so
// that consumers reading the pad through the user see this listener's masks. Null without a user.
InputPadBlock* PadListener_ClaimPad(PadListener* listener);
