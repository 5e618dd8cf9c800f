# The bulk DES-ECB path: a dispatcher and bitsliced kernels, each kernel built for its own
# instruction set and chosen at run time.
target_sources(cadrelo_cipher PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/LbDesBulk.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LbDesBulkPortable.cpp
)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    target_sources(cadrelo_cipher PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/LbDesBulkAvx2.cpp
        ${CMAKE_CURRENT_LIST_DIR}/LbDesBulkAvx512.cpp
    )
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/LbDesBulkAvx2.cpp
        PROPERTIES COMPILE_OPTIONS "-mavx2")
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/LbDesBulkAvx512.cpp
        PROPERTIES COMPILE_OPTIONS "-mavx512f")
    set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/LbDesBulk.cpp
        APPEND PROPERTY COMPILE_DEFINITIONS CADRELO_DES_BULK_X86)
    # Windows keeps the stack aligned to 16 bytes only, and MinGW's GCC cannot align the 32- and
    # 64-byte vectors it spills there: the assembler makes every aligned vector move unaligned.
    if(MINGW)
        set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/LbDesBulkAvx2.cpp
            ${CMAKE_CURRENT_LIST_DIR}/LbDesBulkAvx512.cpp
            APPEND PROPERTY COMPILE_OPTIONS "-Wa,-muse-unaligned-vector-move")
    endif()
endif()

# The search that wrote LbDesBulkSboxes.h; built only on request.
add_executable(des_sbox_search EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/LbDesBulkSboxSearch.cpp)
target_include_directories(des_sbox_search PRIVATE ${PROJECT_SOURCE_DIR})
