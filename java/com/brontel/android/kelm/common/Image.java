package com.brontel.android.kelm.common;

/**
 * An image in native memory: its size, format, pixels and a description.
 *
 * <p>An image is known by its handle, which comes from {@link #init} or from the barcode generator, serves one thread
 * at a time, and must be given to {@link #release} exactly once. With the handle 0 the setters do nothing.
 *
 * <p>Size, format and pixels are set independently and unchecked; whatever reads the pixels refuses an image that has
 * too few. The formats describe n = width × height pixels in rows without gaps.
 */
public final class Image {
    /** 4 n bytes. */
    public static final int FORMAT_RGBA = 0;
    /** 4 n bytes. */
    public static final int FORMAT_BGRA = 1;
    /** 3 n bytes. */
    public static final int FORMAT_RGB = 2;
    /** No pixels, like any value that is not listed here. */
    public static final int FORMAT_NONE = 3;
    /** 2 n bytes. */
    public static final int FORMAT_RGB565 = 4;
    /** 4 n bytes: pairs (dx, dy) of 16-bit integers. */
    public static final int FORMAT_GRADIENT = 5;
    /** n bytes. */
    public static final int FORMAT_GRAY8 = 6;
    /** 2 n bytes. */
    public static final int FORMAT_YUYV = 7;
    /** The Y plane, then a V and a U plane of ⌈width / 4⌉ × ⌈height / 4⌉. */
    public static final int FORMAT_YUV_SUB4 = 8;
    /** n + ⌈n / 2⌉ bytes: the Y plane, then the U and the V plane. */
    public static final int FORMAT_I420 = 9;
    /** n + ⌈n / 2⌉ bytes: the Y plane, then pairs (V, U). */
    public static final int FORMAT_NV21 = 10;
    /** 2 n bytes: the Y plane, then the U and the V plane. */
    public static final int FORMAT_YUV422P = 11;
    /** 4 n bytes. */
    public static final int FORMAT_ARGB = 12;

    static {
        System.loadLibrary("kelm");
    }

    private Image() {}

    /** Returns the handle of a new 0 × 0 image in {@link #FORMAT_RGBA}, or 0 when memory runs out. */
    public static native long init();

    /** Frees the image. The handle 0 is ignored. */
    public static native void release(long handle);

    /** Returns the width in pixels, or -1 for the handle 0. */
    public static native int getWidth(long handle);

    /** Sets the width in pixels. */
    public static native void setWidth(int width, long handle);

    /** Returns the height in pixels, or -1 for the handle 0. */
    public static native int getHeight(long handle);

    /** Sets the height in pixels. */
    public static native void setHeight(int height, long handle);

    /** Returns one of the {@code FORMAT_} constants, or -1 for the handle 0. */
    public static native int getFormat(long handle);

    /** Declares the format of the pixels, without converting them. */
    public static native void setFormat(int format, long handle);

    /**
     * Returns a copy of as many bytes as the size and the format call for. Null for the handle 0, if the image holds
     * fewer, and when memory runs out.
     */
    public static native byte[] getData(long handle);

    /**
     * Copies {@code data} to the start of the pixels. If the image held more, the rest stays. Nothing changes for null
     * or when memory runs out.
     */
    public static native void setData(byte[] data, long handle);

    /**
     * Converts the pixels to another format. The pairs are:
     *
     * <pre>
     * to         from
     * RGBA       BGRA  ARGB  RGB565  GRAY8  YUYV  YUV_SUB4  I420  NV21  YUV422P
     * BGRA       GRAY8  YUYV  I420
     * ARGB       RGBA
     * RGB565     RGBA  YUYV
     * GRAY8      RGBA  BGRA  ARGB  RGB  RGB565  YUV_SUB4  I420  NV21  YUV422P
     * YUV_SUB4   RGBA  GRAY8  NV21
     * I420       RGBA  ARGB  NV21
     * NV21       RGBA  BGRA  ARGB  RGB  RGB565  YUYV  YUV_SUB4  I420  YUV422P
     * </pre>
     *
     * @return <b>1 for success</b>, also if the image has that format already; <b>0 for failure</b>, with the image
     *     unchanged
     */
    public static native int convertToFormat(int format, long handle);

    /** Returns the description, or null if there is none. */
    public static native String getDescription(long handle);

    /** Stores a text for the caller's own use. Null removes it. */
    public static native void setDescription(String description, long handle);
}
