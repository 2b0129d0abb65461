/* The C references of bench/durable_writes_bench.cpp. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Appends addition (length bytes, its zero byte included) to the
   description of the file called name in an area's IDX, TXT and HDR files.
   0 when done. */
int referenceTagging(const char* idxPath, const char* txtPath, const char* hdrPath, const char* name,
                     const char* addition, size_t length);

/* Stores payload as the record of key in the tag store's index and data
   files: moved to a new slot at the end (move) or written in its slot.
   0 when done. */
int referenceSave(const char* idxPath, const char* dataPath, uint32_t key, const unsigned char* payload,
                  size_t length, int move);

#ifdef __cplusplus
}
#endif
