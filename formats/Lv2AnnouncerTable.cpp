/*
 * Keeps announcers in a linked list of slots, where a null instance marks a free slot. Writers
 * hold the mutex, so their own loads can be relaxed; their release stores pair with the acquire
 * loads in find(). No slot is unlinked before destruction, so find() can walk the list during
 * add() or remove().
 */
#include "formats/Lv2AnnouncerTable.h"

#include "formats/Lv2ParameterAnnouncer.h"

#include <utility>

Lv2AnnouncerTable::~Lv2AnnouncerTable()
{
    for (auto* slot = first.load(); slot != nullptr;)
    {
        delete slot->announcer.load();
        // Steps to the next slot before the old one is freed.
        delete std::exchange (slot, slot->next);
    }
}

void Lv2AnnouncerTable::add (LV2_Handle instance, std::unique_ptr<Lv2ParameterAnnouncer> announcer)
{
    const std::lock_guard<std::mutex> lock (writers);

    auto* slot = first.load (std::memory_order_relaxed);
    while (slot != nullptr && slot->instance.load (std::memory_order_relaxed) != nullptr)
        slot = slot->next;

    if (slot == nullptr)
    {
        slot = new Slot;
        // Linked before the slot is published, so a reader arriving through first can reach the
        // older slots.
        slot->next = first.load (std::memory_order_relaxed);
        first.store (slot, std::memory_order_release);
    }

    // The announcer first: a reader that sees the instance sees its announcer.
    slot->announcer.store (announcer.release(), std::memory_order_relaxed);
    slot->instance.store (instance, std::memory_order_release);
}

std::unique_ptr<Lv2ParameterAnnouncer> Lv2AnnouncerTable::remove (LV2_Handle instance)
{
    const std::lock_guard<std::mutex> lock (writers);

    for (auto* slot = first.load (std::memory_order_relaxed); slot != nullptr; slot = slot->next)
    {
        if (slot->instance.load (std::memory_order_relaxed) == instance)
        {
            // Cleared first, so new lookups stop matching before the announcer is handed to the
            // caller.
            slot->instance.store (nullptr, std::memory_order_release);
            return std::unique_ptr<Lv2ParameterAnnouncer> (slot->announcer.exchange (nullptr, std::memory_order_relaxed));
        }
    }

    return nullptr;
}

Lv2ParameterAnnouncer* Lv2AnnouncerTable::find (LV2_Handle instance) const noexcept
{
    for (auto* slot = first.load (std::memory_order_acquire); slot != nullptr; slot = slot->next)
        if (slot->instance.load (std::memory_order_acquire) == instance)
            return slot->announcer.load (std::memory_order_relaxed);

    return nullptr;
}
