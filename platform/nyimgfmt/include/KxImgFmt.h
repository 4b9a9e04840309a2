/* SPDX-License-Identifier: GPL-3.0-or-later */
/* libNyImgFmt: reading and writing image files, page by page. File names are
 * UTF-8; images are KxImage handles of libNyBase, owned by the caller. */
#ifndef KXIMGFMT_H
#define KXIMGFMT_H

#include "KxBase.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Format types. 0 = unknown (as a result) or "decide from the name" (as an
 * argument). PBM, PGM and PPM carry no resolution: 5, 7 and 8. */
#define KX_FMT_UNKNOWN 0
#define KX_FMT_BMP     1
#define KX_FMT_JPEG    2
#define KX_FMT_PNG     3
#define KX_FMT_TIFF    4
#define KX_FMT_PBM     5
#define KX_FMT_GIF     6
#define KX_FMT_PGM     7
#define KX_FMT_PPM     8
#define KX_FMT_PDF     9
#define KX_FMT_OFD     10

/* Save options (fields in this order). tiffCompression is a TIFF 6.0
 * Compression value: 1 none, 4 CCITT G4, 5 LZW, 7 JPEG (8 Deflate and 32773
 * PackBits are honoured too). G4 applies to 1-bit pages only and JPEG to grey
 * and colour pages without alpha: a colour page asking for G4 gets LZW, a
 * 1-bit page asking for JPEG gets G4, an RGBA page asking for JPEG gets LZW.
 * A null record means JPEG quality 85 and G4 (1-bit) or LZW (others).
 * PDF pages: JPEG at jpegQuality for grey and colour, CCITT G4 for 1-bit.
 * OFD media: JPEG for grey and colour, 1-bit PNG for black and white. */
typedef struct KxImgFmtSaveInfo {
    uint32_t jpegQuality;
    uint32_t tiffCompression;
    uint32_t tiffJpegQuality;
} KxImgFmtSaveInfo;

/* What is known of a page without decoding its pixels (where the format allows). */
typedef struct KxImgFmtLoadInfo {
    int32_t width;
    int32_t height;
    int32_t xDpi;            /* 0 when the file carries none */
    int32_t yDpi;
    int32_t imageType;       /* the KxImage type the page has as stored */
    int32_t bitsPerSample;
    int32_t samplesPerPixel;
    uint32_t compression;    /* TIFF Compression value for TIFF pages, else 0 */
    int32_t formatType;
} KxImgFmtLoadInfo;

typedef KxImgFmtLoadInfo KxImgFmtTiffLoadInfo;

/* Record of a TIFF rewrite (fields in this order). */
typedef struct KxImgFmtTiffSaveInfo {
    uint32_t compression;
    uint32_t jpegQuality;
    uint16_t resolutionUnit; /* 2 = inch */
    float xResolution;
    float yResolution;
} KxImgFmtTiffSaveInfo;

/* Canvas of an animated GIF. */
typedef struct KxImgFmtGifSaveInfo {
    uint32_t width;
    uint32_t height;
} KxImgFmtGifSaveInfo;

typedef struct KxImgFmtReader_* KxImgFmtReader;
typedef struct KxImgFmtWriter_* KxImgFmtWriter;
typedef struct KxImgFmtTiffReader_* KxImgFmtTiffReader;
typedef struct KxImgFmtTiffWriter_* KxImgFmtTiffWriter;
typedef struct KxImgFmtGifWriter_* KxImgFmtGifWriter;

/* By suffix, ignoring case. */
KX_EXPORT KxResult KxImgFmt_GetImgFmtTypeFromFileName(const char* fileName, int32_t* formatType);
/* By content. */
KX_EXPORT KxResult KxImgFmt_GetImgFmtType(const char* fileName, int32_t* formatType);

/* Loads page 0. imageType 0 keeps the stored type; origin 1 = top row first.
 * loadInfo may be null. A file being read is taken for what its content is,
 * whatever its name says; the name decides only the format written.
 * Results: 9 no such file, 4 not readable, 11 damaged, truncated or
 * oversized data (over 2^30 pixels), 0x2001 no image format known. */
KX_EXPORT KxResult KxImgFmt_LoadImage(const char* fileName, int32_t formatType, KxImgFmtLoadInfo* loadInfo,
                                      int32_t imageType, int32_t origin, KxImage* image);
/* As KxImgFmt_LoadImage, for previews: a format that can decode a smaller
 * picture cheaply (JPEG, by 1/2, 1/4 or 1/8) may return one whose longer side
 * is still at least minSide (0: never reduced). loadInfo, when given, holds
 * the full size; with image null only loadInfo is filled. */
KX_EXPORT KxResult KxImgFmt_LoadImageReduced(const char* fileName, int32_t formatType, int32_t minSide,
                                             KxImgFmtLoadInfo* loadInfo, int32_t imageType, int32_t origin,
                                             KxImage* image);
/* Writes a one-page file; the format follows the suffix when formatType is 0.
 * An existing file is replaced only when the new one is complete. */
KX_EXPORT KxResult KxImgFmt_SaveImage(KxImage image, int32_t formatType, const KxImgFmtSaveInfo* saveInfo,
                                      const char* fileName);

KX_EXPORT KxResult KxImgFmt_OpenImageReader(const char* fileName, int32_t formatType, KxImgFmtReader* reader);
KX_EXPORT KxResult KxImgFmt_GetImagePageCount(KxImgFmtReader reader, int32_t* count);
/* With image null only loadInfo is filled. */
KX_EXPORT KxResult KxImgFmt_LoadImageFromReader(KxImgFmtReader reader, int32_t pageIndex, KxImgFmtLoadInfo* loadInfo,
                                                int32_t imageType, int32_t origin, KxImage* image);
KX_EXPORT KxResult KxImgFmt_CloseImageReader(KxImgFmtReader reader);

/* Multi-page writers stream each page to disk as it is appended; the file
 * appears under its name only when the writer is closed. Closing a writer
 * that holds no page writes nothing and returns KX_E_REFUSED; closing after
 * a failed write returns that failure and leaves any old file untouched.
 * JPEG, PNG, BMP and PNM writers take one page (a second one is refused);
 * a GIF writer makes an animation (200/100 s per frame, looping). */
KX_EXPORT KxResult KxImgFmt_OpenImageWriter(const char* fileName, int32_t formatType, KxImgFmtWriter* writer);
KX_EXPORT KxResult KxImgFmt_SaveImageToWriter(KxImgFmtWriter writer, KxImage image, const KxImgFmtSaveInfo* saveInfo);
KX_EXPORT KxResult KxImgFmt_CloseImageWriter(KxImgFmtWriter writer);

KX_EXPORT KxResult KxImgFmt_OpenTiffReader(const char* fileName, KxImgFmtTiffReader* reader);
KX_EXPORT KxResult KxImgFmt_LoadImageFromTiffReader(KxImgFmtTiffReader reader, int32_t pageIndex,
                                                    KxImgFmtTiffLoadInfo* loadInfo, int32_t imageType,
                                                    int32_t origin, KxImage* image);
KX_EXPORT KxResult KxImgFmt_CloseTiffReader(KxImgFmtTiffReader reader);

KX_EXPORT KxResult KxImgFmt_OpenTiffWriter(const char* fileName, KxImgFmtTiffWriter* writer);
KX_EXPORT KxResult KxImgFmt_SaveImageToTiffWriter(KxImgFmtTiffWriter writer, KxImage image,
                                                  const KxImgFmtTiffSaveInfo* saveInfo);
KX_EXPORT KxResult KxImgFmt_CloseTiffWriter(KxImgFmtTiffWriter writer);

/* delay in hundredths of a second; loop 0xFFFFFFFF = for ever, 1..65535
 * repeats, 0 = no looping extension (played once). Pages smaller than the
 * canvas are centred on white; a canvas of 0 x 0 takes the first page's size.
 * Closing a writer that received no frame writes nothing and succeeds. */
KX_EXPORT KxResult KxImgFmt_OpenGifWriter(const char* fileName, const KxImgFmtGifSaveInfo* info, KxImgFmtGifWriter* writer);
KX_EXPORT KxResult KxImgFmt_SaveImageToGifWriter(KxImgFmtGifWriter writer, uint32_t delay, uint32_t loop, KxImage image);
KX_EXPORT KxResult KxImgFmt_CloseGifWriter(KxImgFmtGifWriter writer);

/* The quality (1..100) a JPEG file was written at, estimated from its
 * quantisation tables against the standard tables libjpeg scales. Results:
 * 9 no such file, 4 not readable, 0x2001 not a JPEG file with tables. */
KX_EXPORT KxResult KxImgFmt_GetJpegQuality(const char* fileName, int32_t* quality);

/* Turns a one-page JPEG file on disk: angle 90 (a clockwise quarter turn),
 * 180 or 270 (an anticlockwise quarter turn). Where the turn is exact for
 * the file (its width and height are whole MCUs in the directions that
 * move), the compressed data itself is turned and no pixel changes;
 * otherwise the page is decoded and encoded again at the file's own quality
 * (estimated from its quantisation tables), with its own chroma subsampling
 * where the planes line up. Edge pixels are never trimmed. The file's other
 * markers (EXIF, ICC profile, comments) are kept, and a quarter turn swaps
 * its horizontal and vertical density. The file is replaced only when the
 * new one is complete. *lossless (may be null) is 1 for an exact turn.
 * Results: 3 bad angle, 9 no such file, 4 not readable, 11 damaged data,
 * 0x2001 not a JPEG file. */
KX_EXPORT KxResult KxImgFmt_RotateJpegFile(const char* fileName, int32_t angle, int32_t* lossless);

/* ---- Pages copied from a reader into a writer ----------------------------
 * A page is read for one writer: an unedited JPEG page (a JPEG file) is kept
 * as its compressed data when the writer can embed it as it is and its
 * quality, estimated from its quantisation tables, is not above the one the
 * save options ask for (PDF and OFD: jpegQuality; TIFF: tiffJpegQuality, and
 * only with tiffCompression 7 and a sequential stream; JPG: jpegQuality, the
 * file copied). It must be a complete 8-bit grey or YCbCr stream. Every other
 * page is decoded, with its stored type and origin 1, and encoded on saving
 * as KxImgFmt_SaveImageToWriter does. Reading and saving are two calls so
 * that the next page can be read while the current one is written; a page
 * owns its data and outlives its reader. */
typedef struct KxImgFmtPage_* KxImgFmtPage;
KX_EXPORT KxResult KxImgFmt_ReadPageForWriter(KxImgFmtReader reader, int32_t pageIndex, KxImgFmtWriter writer,
                                              const KxImgFmtSaveInfo* saveInfo, KxImgFmtPage* page);
/* *copied = 1 when the page is kept as its compressed data, 0 when decoded. */
KX_EXPORT KxResult KxImgFmt_IsPageCopied(KxImgFmtPage page, int32_t* copied);
KX_EXPORT KxResult KxImgFmt_SavePageToWriter(KxImgFmtWriter writer, KxImgFmtPage page, const KxImgFmtSaveInfo* saveInfo);
KX_EXPORT KxResult KxImgFmt_ClosePage(KxImgFmtPage page);
/* Both in one call: appends page pageIndex of reader to writer. */
KX_EXPORT KxResult KxImgFmt_SaveReaderPageToWriter(KxImgFmtWriter writer, KxImgFmtReader reader, int32_t pageIndex,
                                                   const KxImgFmtSaveInfo* saveInfo);
/* Drops a writer without finishing it: nothing appears under its name and a
 * file already there stays as it was. */
KX_EXPORT KxResult KxImgFmt_AbortImageWriter(KxImgFmtWriter writer);
KX_EXPORT KxResult KxImgFmt_AbortGifWriter(KxImgFmtGifWriter writer);

#ifdef __cplusplus
}
#endif

#endif /* KXIMGFMT_H */
