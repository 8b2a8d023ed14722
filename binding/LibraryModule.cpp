/*
 * Opens one shared library with dlopen and stores each required symbol into the typed table
 * through its slot's assign function. Load can be called again after a partial success. A kept
 * handle is reused, and binding runs again until the bound flag is set. Unload closes the handle
 * and nulls every table entry.
 */
#include "binding/LibraryModule.h"

#include <dlfcn.h>

#include <stdexcept>

#include "binding/Messages.h"

namespace binding {

namespace {

// dlerror returns null when no error is pending, so a fixed text stands in for it.
std::string LastDlError() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

}  // namespace

LibraryModule::LibraryModule(std::string versionedName, std::string plainName)
    : versionedName_(std::move(versionedName)), plainName_(std::move(plainName)) {}

LibraryModule::~LibraryModule() = default;  // process-wide: the system unloads at exit

std::string LibraryModule::FileName() const { return versioned_ ? versionedName_ : plainName_; }

bool LibraryModule::Load(bool versioned, const std::string& folder, std::string* errorOut) {
  versioned_ = versioned;
  const std::string fileName = FileName();
  bool failed = false;

  if (!handle_) {
    // The given folder first, then the system's search path.
    if (!folder.empty()) {
      // A slash is added only when missing: "/opt/ff" and "/opt/ff/" both give "/opt/ff/" plus the
      // file name.
      const std::string path = folder + (folder.back() == '/' ? "" : "/") + fileName;
      // RTLD_NOW resolves the library's own dependencies at open, so a missing one fails here and
      // not at a later call.
      handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle_) handle_ = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      error_ = FormatMessage(kLoadLibraryError, fileName.c_str(), LastDlError().c_str());
      failed = true;
    }
  }

  if (handle_ && !bound_) {
    try {
      for (const EntrySlot& entry : Entries()) {
        // Clears any earlier error, so the text reported below belongs to this lookup.
        dlerror();
        void* address = dlsym(handle_, entry.name);
        if (!address) {
          throw std::runtime_error(
              FormatMessage(kLoadFunctionError, entry.name, fileName.c_str(), LastDlError().c_str()));
        }
        // On a failure the entries bound so far stay set and bound_ stays false, so the next Load
        // binds every entry again.
        entry.assign(Table(), address);
      }
      bound_ = true;
    } catch (const std::exception& e) {
      error_ = e.what();
      failed = true;
    }
  }

  // The handle is kept after a bind failure; only the result reports it.
  const bool ok = handle_ && !failed;
  if (!ok && errorOut) *errorOut = error_;
  return ok;
}

void LibraryModule::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  bound_ = false;
  // Nulls every entry, so the Ownership deleters skip their calls after an unload.
  ClearTable();
}

}  // namespace binding
