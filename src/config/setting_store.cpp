#include "config/setting_store.h"

#include <atomic>
#include <optional>

#include "config/configuration.h"
#include "config/configuration_file.h"
#include "config/file_replace.h"
#include "startup/windows_path.h"

namespace {

// When the file was last written, and how long it is: another program's
// write changes it.
struct FileStamp {
    FILETIME written;
    ULONGLONG size;
    bool operator==(const FileStamp& other) const {
        return CompareFileTime(&written, &other.written) == 0 && size == other.size;
    }
};

std::optional<FileStamp> stamp_of(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(windows_path(path).c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    return FileStamp{data.ftLastWriteTime,
                     (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow};
}

// The document the file holds, with the file's stamp then. Published whole
// with one store: the end of the process may come in the middle of a store
// and finds the one before or the one after.
struct KeptFile {
    IniDocument* doc;
    std::optional<FileStamp> stamp;
};
std::atomic<KeptFile*> kept{nullptr};
// A store is replacing the file: the stamp then says nothing.
std::atomic<bool> replacing{false};

void publish(IniDocument* doc, std::optional<FileStamp> stamp) {
    KeptFile* before = kept.exchange(new KeptFile{doc, stamp});
    if (before != nullptr) {
        if (before->doc != doc) {
            ini_doc_free(before->doc);
        }
        delete before;
    }
}

}  // namespace

void (*configuration_store_writing)() = nullptr;

void keep_configuration(IniDocument* doc) { publish(doc, stamp_of(config_path)); }

bool store_core_setting(const char* key, const std::string& value) {
    // A file the player removed is not made again with nothing but the
    // setting: the next start creates it whole.
    SetLastError(ERROR_SUCCESS);
    const std::optional<FileStamp> read_at = stamp_of(config_path);
    bool text = true;
    IniDocument* doc = read_configuration_file(config_path, &text);
    if (!doc || !text) {
        ini_doc_free(doc);
        if (!text) {
            SetLastError(ERROR_FILE_CORRUPT);  // whatever it holds is the player's to look at
        } else if (GetLastError() == ERROR_SUCCESS) {
            SetLastError(ERROR_READ_FAULT);
        }
        return false;
    }
    if (!ini_doc_put(doc, "core", key, value.c_str())) {
        ini_doc_free(doc);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // From here on the end of the process writes this document, with what
    // the player edited up to the read.
    publish(doc, read_at);
    replacing.store(true);
    if (configuration_store_writing) {
        configuration_store_writing();
    }
    const bool stored = write_configuration_file(doc, config_path);
    const DWORD error = GetLastError();
    if (stored) {
        publish(doc, stamp_of(config_path));
    }
    replacing.store(false);
    SetLastError(error);
    return stored;
}

bool store_core_settings_at_exit(std::span<const CoreSetting> settings) {
    KeptFile* file = kept.load();
    if (file == nullptr) {
        return false;
    }
    // What another program wrote since is not overwritten; a store cut off
    // in the middle of its write is finished.
    if (!replacing.load() && (!file->stamp || stamp_of(config_path) != file->stamp)) {
        return false;
    }
    for (const CoreSetting& setting : settings) {
        if (!ini_doc_put(file->doc, "core", setting.key, setting.value.c_str())) {
            return false;
        }
    }
    const std::string bytes = configuration_bytes(file->doc);
    return !bytes.empty() && replace_file_contents_within(config_path, bytes, EXIT_STORE_BOUND_MS);
}
