#pragma once
// The version this build stamps on both programs (the project version),
// numbered as a program file's version record is: major.minor.release.build,
// where a release below 100 is a beta and a release from 100 on is the final
// release 100 less.
namespace qv {

struct VersionNumbers {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
};

const VersionNumbers& BuildVersion();

} // namespace qv
