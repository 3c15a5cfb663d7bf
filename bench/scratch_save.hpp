#pragma once
// A save object over a real storage folder of its own, for benchmarks that flush: the files
// are written off the main thread, and waitForWrites() keeps that outside the timing.
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/core/clock.hpp"
#include "platform/core/main_queue.hpp"
#include "platform/io/storage.hpp"
#include "system/MyFileObject.hpp"

class ScratchSave {
public:
    explicit ScratchSave(const std::string& tag)
        : dir_(std::filesystem::temp_directory_path() / ("velmora_" + tag + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        storage_ = pf::makeFolderStorage(dir_, queue_);
        kv_ = pf::makeMemoryKeyValueStores();
        registry_ = std::make_unique<MyFileObject::Registry>(
            MyFileObject::Services{storage_.get(), &clock_, kv_.get(), false});
        so = registry_->getLocal("vexa");
    }
    ~ScratchSave() {
        waitForWrites();
        registry_.reset();
        std::filesystem::remove_all(dir_);
    }
    ScratchSave(const ScratchSave&) = delete;
    ScratchSave& operator=(const ScratchSave&) = delete;

    // Lets every write under way finish and delivers its completion.
    void waitForWrites() {
        storage_->waitForWrites();
        queue_.drain();
    }

    MyFileObject* so = nullptr;

private:
    std::filesystem::path dir_;
    pf::MainQueue queue_;
    std::unique_ptr<pf::FolderStorage> storage_;
    std::unique_ptr<pf::KeyValueStores> kv_;
    pf::VirtualClock clock_;
    std::unique_ptr<MyFileObject::Registry> registry_;
};
