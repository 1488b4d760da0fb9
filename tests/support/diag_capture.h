// Collects every Diag_Print while alive; restores the previous sink afterwards.
//
//   DiagCapture diagnostics;
//   Thing_Load(bad);
//   EXPECT_TRUE(diagnostics.Contains("bad header"));
#pragma once

#include "core/diagnostics.h"

#include <mutex>
#include <string>

class DiagCapture
{
public:
    DiagCapture()
    {
        previous_ = Diag_SetSink(&DiagCapture::Sink);
        Text().clear();
    }
    ~DiagCapture() { Diag_SetSink(previous_); }
    DiagCapture(const DiagCapture&) = delete;
    DiagCapture& operator=(const DiagCapture&) = delete;

    std::string text() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Text();
    }
    bool Contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    static void Sink(const char* message)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Text() += message;
    }
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    DiagSink previous_;
};
