#pragma once

namespace orv {

// The client's version, "semver+build": sent with every request (X-App-Version) and with the device
// registration, shown on the rail. The one place it is written.
inline constexpr const char *kAppVersion = "1.4.32+45";

constexpr int buildNumberOf(const char *version)
{
    while (*version && *version != '+')
        ++version;
    int build = 0;
    if (*version)
        for (++version; *version >= '0' && *version <= '9'; ++version)
            build = build * 10 + (*version - '0');
    return build;
}

// The build number after the "+", what the server's minimum client build is compared with.
inline constexpr int kClientBuild = buildNumberOf(kAppVersion);
static_assert(kClientBuild == 45);

} // namespace orv
