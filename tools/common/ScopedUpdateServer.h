#pragma once

#include "processor/PalveroAudioProcessor.h"

#include <optional>
#include <string>
#include <utility>

// While one of these is alive, processors constructed send their update query to the given
// scheme, host and port (for example "http://127.0.0.1:40123") instead of the maker's site; with
// an empty address they ask nobody and see no update. Instances keep the address they were made
// with. Scopes nest and must end in reverse order. For tool, test and benchmark processes: every
// one starts with an empty address (OfflineUpdateCheck.cpp); the plug-ins never include this.
class ScopedUpdateServer
{
public:
    explicit ScopedUpdateServer (std::string schemeHostAndPort)
        : address (std::move (schemeHostAndPort)),
          previous (PalveroAudioProcessor::updateServerOverride.exchange (address.c_str()))
    {
    }

    ~ScopedUpdateServer()
    {
        PalveroAudioProcessor::updateServerOverride.store (previous);
    }

    // The address processors constructed now would ask instead of the maker's site, if any.
    static std::optional<std::string> currentAddress()
    {
        if (const auto* redirected = PalveroAudioProcessor::updateServerOverride.load())
            return std::string (redirected);

        return std::nullopt;
    }

    ScopedUpdateServer (const ScopedUpdateServer&) = delete;
    ScopedUpdateServer& operator= (const ScopedUpdateServer&) = delete;

private:
    const std::string address;
    const char* const previous;
};
