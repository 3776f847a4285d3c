#pragma once

#include <lv2/core/lv2.h>

#include <atomic>
#include <memory>
#include <mutex>

class Lv2ParameterAnnouncer;

// Which announcer belongs to which of this copy's LV2 instances. The host hands run() and
// connect_port() only the instance, on its audio thread, so the announcer is found there without
// a lock: the table is a list of slots that only ever grows, a slot is taken and given back under
// a lock by the instantiation thread, and a reader compares instances with atomic loads. A slot
// given back is used again by the next instance, so the list is as long as the most instances
// this copy held at once; it is freed with the table when the library is unloaded.
class Lv2AnnouncerTable
{
public:
    Lv2AnnouncerTable() = default;
    ~Lv2AnnouncerTable();

    Lv2AnnouncerTable (const Lv2AnnouncerTable&) = delete;
    Lv2AnnouncerTable& operator= (const Lv2AnnouncerTable&) = delete;

    // Instantiation thread. The table owns the announcer until remove().
    void add (LV2_Handle instance, std::unique_ptr<Lv2ParameterAnnouncer> announcer);
    std::unique_ptr<Lv2ParameterAnnouncer> remove (LV2_Handle instance);

    // Any thread; null for an instance with no announcer. The host never runs an instance while
    // it makes or destroys that same instance, so what this returns stays valid while it is used.
    Lv2ParameterAnnouncer* find (LV2_Handle instance) const noexcept;

private:
    struct Slot
    {
        std::atomic<LV2_Handle> instance { nullptr };
        std::atomic<Lv2ParameterAnnouncer*> announcer { nullptr };
        Slot* next = nullptr;
    };

    std::atomic<Slot*> first { nullptr };
    std::mutex writers;
};
