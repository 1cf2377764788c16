package com.brontel.android.kelm.vision;

import com.brontel.android.kelm.common.Image;

/**
 * Generates QR codes.
 *
 * <p>A generator is known by its handle, which comes from {@link #init}, serves one thread at a time, and must be given
 * to {@link #release} exactly once.
 */
public final class BarcodeGenerator {
    /** Digits, letters, the space and {@code $%+*-./:} only. Small letters become capitals. */
    public static final int MODE_ALPHANUMERIC = 0;
    /** The bytes as they are. The recognizer reads them back if they are UTF-8. */
    public static final int MODE_BYTE = 1;
    /** The bytes of a UTF-8 text, behind a byte-order mark if one is asked for. */
    public static final int MODE_UTF8 = 2;

    /** About 7 % of the symbol may be lost. Holds up to 2,953 bytes. */
    public static final int LEVEL_L = 0;
    /** About 15 % of the symbol may be lost. */
    public static final int LEVEL_M = 1;
    /** About 25 % of the symbol may be lost. */
    public static final int LEVEL_Q = 2;
    /** About 30 % of the symbol may be lost. */
    public static final int LEVEL_H = 3;

    static {
        System.loadLibrary("kelm");
    }

    private BarcodeGenerator() {}

    /**
     * Returns the handle of a new generator, or 0 when memory runs out.
     *
     * @param options ignored; may be null
     */
    public static native long init(String options);

    /** Frees the generator, but not the images that it made. The handle 0 is ignored. */
    public static native void release(long handle);

    /**
     * Draws the smallest QR code that holds a text. The image is in {@link Image#FORMAT_GRAY8}, 0 on 255, with 4 pixels
     * to a module and a margin of 4 modules: a square of (4 × version + 25) × 4 pixels.
     *
     * @param text read to its end or its first zero byte; carriage returns become line feeds
     * @param mode one of the {@code MODE_} constants; any other value means {@link #MODE_ALPHANUMERIC}
     * @param errorCorrection one of the {@code LEVEL_} constants; any other value means {@link #LEVEL_L}
     * @param byteOrderMark counts in {@link #MODE_UTF8} only
     * @return the handle of an {@link Image}, which the caller releases; 0 for the handle 0, and for a text that is
     *     null, too long, or not one that the mode can carry
     */
    public static native long createQrImage(
            long handle, byte[] text, int mode, int errorCorrection, boolean byteOrderMark);
}
