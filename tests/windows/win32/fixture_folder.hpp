#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32_handle.hpp"

namespace quorvane_test {

// UTF-8 <-> UTF-16 for test texts, which are all well formed.
std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view wide_text);

// A folder of the test's own beside the test executable, removed with all it holds at the end.
class FixtureFolder {
  public:
    FixtureFolder();
    ~FixtureFolder();
    FixtureFolder(const FixtureFolder&) = delete;
    FixtureFolder& operator=(const FixtureFolder&) = delete;

    const std::string& path() const { return path_; }
    // The fixture path joined with a relative one ("a\\b").
    std::string at(std::string_view relative) const;

    std::string make_folder(std::string_view relative) const;
    std::string make_file(std::string_view relative, std::string_view content = "x") const;
    bool exists(std::string_view relative) const;
    // Names directly inside a folder of the fixture, "." and ".." left out, sorted.
    std::vector<std::string> names_in(std::string_view relative) const;

  private:
    std::string path_;
};

// Sets an environment variable of this process for the object's lifetime.
class EnvOverride {
  public:
    EnvOverride(std::wstring name, std::optional<std::wstring> value);
    ~EnvOverride();
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

  private:
    std::wstring name_;
    std::optional<std::wstring> previous_;
};

// Makes `folder` the current folder of this process for the object's lifetime.
class CurrentFolder {
  public:
    explicit CurrentFolder(const std::string& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

    bool entered() const { return entered_; }

  private:
    std::wstring previous_;
    bool entered_ = false;
};

// Whether this process runs elevated from a split token, with the user's unelevated token
// linked to its own: wine runs every process so.
bool elevated_from_split_token();

// For the object's lifetime `folder` lets its user, and everyone else, read it and nothing
// more: to the user's unelevated token, a folder that only an administrator could change.
// Its access list comes back at the end.
class ClosedToUser {
  public:
    explicit ClosedToUser(std::string folder);
    ~ClosedToUser();
    ClosedToUser(const ClosedToUser&) = delete;
    ClosedToUser& operator=(const ClosedToUser&) = delete;

    bool closed() const { return closed_; }

  private:
    std::string folder_;
    std::vector<unsigned char> previous_;  // the folder's own security descriptor (its DACL)
    bool closed_ = false;
};

// A file held open for reading and writing without delete sharing, as another program might.
sysapi::win32::FileHandle hold_without_delete_sharing(const std::string& path);

// The stand-in program the cross build makes. Run, it records how it was started in files
// beside its own (see args_recorder.cpp), which the functions below read by its path.
std::wstring stand_in_program();

// Copies the stand-in to `folder\name.exe`; gives that path.
std::string place_stand_in(const std::string& folder, std::string_view name);

// What the stand-in at `program` recorded, as split by CommandLineToArgvW and by the C runtime;
// program name first in both. Nothing when it has not run.
struct RecordedArguments {
    std::vector<std::string> by_argv_parser;
    std::vector<std::string> by_runtime;
};
std::optional<RecordedArguments> read_recorded_arguments(const std::string& program);

// The environment ("NAME=VALUE" each) and the current folder the stand-in at `program` ran with.
std::optional<std::vector<std::string>> read_recorded_environment(const std::string& program);
std::optional<std::string> read_recorded_current_folder(const std::string& program);

// Makes the stand-in at `program` end with `code`.
void set_stand_in_exit_code(const std::string& program, int code);

// Removes what the stand-in at `program` recorded and its exit code.
void remove_stand_in_records(const std::string& program);

// True under wine. The tier's wine prefix is the test's own, so only there may a test put a
// program into the system's own folders; elsewhere those tests skip.
bool running_under_wine();

// The system folder and the Windows folder as the system reports them.
std::string system_folder();
std::string windows_folder();

// For the object's lifetime `path`, a file in a folder of the system's own, holds the stand-in
// program (Holds::stand_in) or nothing (Holds::nothing); whatever was there is kept aside beside
// it and put back at the end, and the stand-in's records beside it go. A file kept aside by a
// run that ended hard is put back first.
class SystemFileSwap {
  public:
    enum class Holds { stand_in, nothing };
    SystemFileSwap(std::string path, Holds holds);
    ~SystemFileSwap();
    SystemFileSwap(const SystemFileSwap&) = delete;
    SystemFileSwap& operator=(const SystemFileSwap&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string kept_;
    bool kept_aside_ = false;
    bool placed_ = false;
};

// Makes `link` a junction to the folder `target`; false where the system cannot.
bool make_junction(const std::string& link, const std::string& target);

// Whether this system honours the extended disposition that removes read-only files.
bool extended_disposition_available(const FixtureFolder& fixture);

}  // namespace quorvane_test
