// The platform layer's diagnostic log window ("QVL TTY Output"). On this host it is headless: while
// it is open, every text it receives is kept in its 4 MiB text buffer and written to standard
// output, and it is the sink of Diag_Print.
//
//   LogWindow_RegisterClass();                 // platform start-up: text buffer, counters reset
//   LogWindow_Create();                        // opt in: the program itself never opens it
//   LogWindow_Printf("stage %d loaded\n", id);
//   LogWindow_Command(kLogWindowCommandClear);
//   LogWindow_Shutdown();                      // destroys the window if open, frees the buffer
//
// While the window is not open (the program's normal state) text sent to it is discarded.
//
// Thread contract: any thread; one mutex guards the buffer and the standard-output writes.
// Register, create, destroy and shut down from the main thread.
#pragma once

#include <cstddef>

inline constexpr char kLogWindowClassName[] = "QVL_TTY_WINDOW_CLASS";
inline constexpr char kLogWindowTitle[] = "QVL TTY Output";
inline constexpr std::size_t kLogWindowBufferSize = 4u << 20;
inline constexpr int kLogWindowCommandClear = 30011;
inline constexpr int kLogWindowCommandCopy = 30012;
inline constexpr int kLogWindowNoHandle = -1;

// Allocates the zeroed text buffer once and resets the position counters. False when the buffer
// cannot be had.
bool LogWindow_RegisterClass();

// Opens the window (needs the class) and makes it the diagnostics sink. False without the class.
bool LogWindow_Create();

// The window's and its text control's handles; kLogWindowNoHandle while closed.
int LogWindow_Handle();
int LogWindow_TextHandle();

// Appends text (the oldest text gives way when the buffer is full) and writes it to standard
// output. Discarded while the window is closed.
void LogWindow_Print(const char* text);
void LogWindow_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The window's commands: kLogWindowCommandClear empties the text; kLogWindowCommandCopy selects all
// of it for copying (see LogWindow_CopyText). Other commands are ignored.
void LogWindow_Command(int command);

// Copies the window's text (at most size - 1 bytes and a terminator, the newest text kept whole
// when it fits) and returns the number of bytes of text it holds.
std::size_t LogWindow_CopyText(char* buffer, std::size_t size);

// Closes the window: forgets both handles and hands Diag_Print back to its previous sink.
void LogWindow_Destroy();

// Platform shutdown: destroys the window when one exists and frees the text buffer.
void LogWindow_Shutdown();
