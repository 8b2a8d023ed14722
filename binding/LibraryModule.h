// One run-time loaded shared library and its table of bound entry points.
//
// A module is process-wide: it is loaded once (normally by LoadLibraries) and
// its entry table is read-only afterwards, shared by every engine and thread.
#pragma once

#include <span>
#include <string>

namespace binding {

// One required entry: its symbol name and how to store the found address
// into the module's typed table.
struct EntrySlot {
  const char* name;
  void (*assign)(void* table, void* address);
};

class LibraryModule {
 public:
  // versionedName: the soname with the major version built against
  // ("libavcodec.so.59"); plainName: the unversioned name ("libavcodec.so").
  LibraryModule(std::string versionedName, std::string plainName);
  virtual ~LibraryModule();
  LibraryModule(const LibraryModule&) = delete;
  LibraryModule& operator=(const LibraryModule&) = delete;

  // The file name that the last Load call chose (versioned or plain).
  std::string FileName() const;

  // Loads the library, from Folder first when it is not empty, then from the
  // system's search path, and binds every entry. On failure the reason is in
  // Error() and, when given, in *errorOut. Loading a bound module again is a
  // no-op that succeeds.
  bool Load(bool versioned, const std::string& folder, std::string* errorOut = nullptr);

  // Frees the library if loaded; clears the handle and the bound flag.
  void Unload();

  bool Bound() const { return bound_; }
  bool Loaded() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }

 protected:
  virtual std::span<const EntrySlot> Entries() const = 0;
  virtual void* Table() = 0;
  virtual void ClearTable() = 0;

 private:
  std::string versionedName_;
  std::string plainName_;
  void* handle_ = nullptr;
  bool bound_ = false;
  bool versioned_ = true;
  std::string error_;
};

// A module with a typed entry table `Api`; `module->name(...)` calls an entry.
template <class Api>
class BoundLibrary final : public LibraryModule {
 public:
  BoundLibrary(std::string versionedName, std::string plainName, std::span<const EntrySlot> entries)
      : LibraryModule(std::move(versionedName), std::move(plainName)), entries_(entries) {}

  const Api* operator->() const { return &api_; }
  const Api& Api_() const { return api_; }

 protected:
  std::span<const EntrySlot> Entries() const override { return entries_; }
  void* Table() override { return &api_; }
  void ClearTable() override { api_ = Api{}; }

 private:
  std::span<const EntrySlot> entries_;
  Api api_{};
};

}  // namespace binding

// Helpers for declaring a typed table and its slots from an entry X-macro.
#define QUORVANE_DECLARE_ENTRY(name) decltype(&::name) name = nullptr;
#define QUORVANE_ENTRY_SLOT(Api, name)                                \
  ::binding::EntrySlot{#name, [](void* table, void* address) {        \
                         static_cast<Api*>(table)->name =            \
                             reinterpret_cast<decltype(Api::name)>(address); \
                       }},

// Defines one process-wide module object named `Module` with the table type
// `Api` whose entries come from the X-macro `ENTRIES`.
#define QUORVANE_DEFINE_MODULE(Module, Api, ENTRIES, versionedName, plainName)      \
  namespace {                                                                        \
  constexpr ::binding::EntrySlot Module##Entries[] = {                               \
      ENTRIES(QUORVANE_SLOT_OF_##Api)};                                              \
  }                                                                                  \
  ::binding::BoundLibrary<Api> Module(versionedName, plainName, Module##Entries);
