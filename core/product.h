// The names that identify the product on disk and in the registry.
#pragma once

namespace product {

// The maker component of the registry key and of the user folder.
inline constexpr const char* kMaker = "TarnwickWorks";
inline constexpr const wchar_t* kMakerW = L"TarnwickWorks";
// The product component of the registry key and of the user folder.
inline constexpr const char* kProductKey = "solvenk_1_trial";
inline constexpr const wchar_t* kProductKeyW = L"solvenk_1_trial";
// The maker and product components joined: the key under "Software" in the
// registry and the user folder's name under the documents folder.
inline constexpr const wchar_t* kKeyPathW = L"TarnwickWorks\\solvenk_1_trial";
// The product code that names the log file and the temporary folder.
inline constexpr const char* kProductCode = "solvenk_1";
inline constexpr const wchar_t* kProductCodeW = L"solvenk_1";

}  // namespace product
