#pragma once

#include <clap/clap.h>

#include <cstddef>
#include <vector>

// The event lists a host hands a plug-in: input events in time order, and a list the plug-in
// pushes its own events into. Both hold a fixed number of events, set aside when they are made,
// so filling them on an audio thread allocates nothing.
class ClapInputEvents
{
public:
    explicit ClapInputEvents (size_t capacity) { events.reserve (capacity); }
    ClapInputEvents (const ClapInputEvents&) = delete;
    ClapInputEvents& operator= (const ClapInputEvents&) = delete;

    // Events must come in time order; beyond the capacity they are dropped (and counted).
    void addParamValue (uint32_t time, clap_id id, void* cookie, double value)
    {
        if (events.size() == events.capacity())
        {
            ++dropped;
            return;
        }

        clap_event_param_value event {};
        event.header.size = sizeof (event);
        event.header.time = time;
        event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        event.header.type = CLAP_EVENT_PARAM_VALUE;
        event.header.flags = 0;
        event.param_id = id;
        event.cookie = cookie;
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = value;
        events.push_back (event);
    }

    void clear() { events.clear(); }
    size_t size() const { return events.size(); }
    size_t droppedEvents() const { return dropped; }

    const clap_input_events* list() const { return &inputList; }

private:
    std::vector<clap_event_param_value> events;
    size_t dropped = 0;

    clap_input_events inputList {
        this,
        [] (const clap_input_events* l) { return (uint32_t) static_cast<const ClapInputEvents*> (l->ctx)->events.size(); },
        [] (const clap_input_events* l, uint32_t index) -> const clap_event_header*
        {
            const auto& events = static_cast<const ClapInputEvents*> (l->ctx)->events;
            return index < events.size() ? &events[index].header : nullptr;
        }
    };
};

class ClapOutputEvents
{
public:
    explicit ClapOutputEvents (size_t capacity) { headers.reserve (capacity); }
    ClapOutputEvents (const ClapOutputEvents&) = delete;
    ClapOutputEvents& operator= (const ClapOutputEvents&) = delete;

    // The kinds of event pushed (their header only), in order.
    const std::vector<clap_event_header>& pushed() const { return headers; }
    size_t refused() const { return overflow; }
    void clear() { headers.clear(); overflow = 0; }

    const clap_output_events* list() const { return &outputList; }

private:
    std::vector<clap_event_header> headers;
    size_t overflow = 0;

    clap_output_events outputList {
        this,
        [] (const clap_output_events* l, const clap_event_header* event)
        {
            auto& self = *static_cast<ClapOutputEvents*> (l->ctx);

            if (self.headers.size() == self.headers.capacity())
            {
                ++self.overflow;
                return false;
            }

            self.headers.push_back (*event);
            return true;
        }
    };
};
