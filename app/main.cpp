// The executable's entry: sets up the log and ends. The message loop and the
// start-up sequence are built on top of this.
#include <filesystem>

#include "core/log.h"
#include "core/product.h"
#include "platform/win/folders.h"

int main() {
    std::error_code ignored;
    const std::filesystem::path log_path = win::ToHostPath(std::wstring_view(log_file_path()));
    std::filesystem::create_directories(log_path.parent_path(), ignored);
    std::filesystem::remove(log_path, ignored);
    log_printf("Product:         %s", product::kProductCode);
    log_wprintf(L"LogPath:         %s", log_file_path());
    vessik::LOG::get_logstream().flush();
    return 0;
}
