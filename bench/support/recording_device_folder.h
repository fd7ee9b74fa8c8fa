// A program folder of a benchmark's own (removed at the end) with the path
// tables set up over it and a 1280 x 720 device on the recording back end,
// for the benchmarks that load files and draw without a GPU.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/temp_home.h"
#include "core/product.h"
#include "graphics/device/d3d_application.h"
#include "platform/gpu/recording_backend.h"
#include "platform/win/folders.h"
#include "tools/doc_json_reader.h"
#include "vlib/path_table.h"

class RecordingDeviceFolder {
public:
    // `name` becomes part of the folder's name.
    explicit RecordingDeviceFolder(const char* name) : folder_(name) {
        win::OverrideProgramFolder(folder_.path());
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
        backend_ = std::make_shared<gpu::RecordingBackend>();
        auto backend = backend_;
        gpu::SetBackendFactory([backend](std::string*) { return backend; });
        d3d_present_parameters = {};
        d3d_present_parameters.back_buffer_width = 1280;
        d3d_present_parameters.back_buffer_height = 720;
        started_ = LoadDirect3D9Ex(false) &&
                   D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal) == gpu::kOk;
    }
    // A derived benchmark releases what it made on the device in its own
    // destructor, which runs before this one.
    ~RecordingDeviceFolder() {
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
        reset_path_tables_for_testing();
        win::OverrideProgramFolder({});
    }
    RecordingDeviceFolder(const RecordingDeviceFolder&) = delete;
    RecordingDeviceFolder& operator=(const RecordingDeviceFolder&) = delete;

    bool started() const { return started_; }
    gpu::RecordingBackend& backend() { return *backend_; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    // Writes the text table "data\btText.dat" from its JSON form (texts kept
    // in UTF-8); false when the JSON does not convert.
    bool WriteTextTable(const std::string& json) {
        std::vector<std::uint8_t> texts;
        std::string error;
        json_to_doc_options_t options;
        options.keep_utf8 = true;
        if (!json_to_doc(json, options, texts, error)) return false;
        std::filesystem::create_directories(folder_.path() / "data");
        std::ofstream(folder_.path() / "data" / "btText.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(texts.data()),
                   static_cast<std::streamsize>(texts.size()));
        return true;
    }

private:
    bool started_ = false;
    std::shared_ptr<gpu::RecordingBackend> backend_;
    TempFolder folder_;
};
