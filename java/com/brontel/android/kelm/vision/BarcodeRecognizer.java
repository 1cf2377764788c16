package com.brontel.android.kelm.vision;

/**
 * Reads QR and linear barcodes from a stream of camera frames.
 *
 * <p>Call {@link #setFrameSize}, then for each frame {@link #processFrame}, and read the results by index. A frame
 * yields at most one code, and a code is reported for exactly those frames in which it was decoded.
 *
 * <p>A recognizer is known by its handle, which comes from {@link #init}, serves one thread at a time, and must be
 * given to {@link #release} exactly once. No method throws: the handle 0 and an array that is null or too short give
 * -1, false or null, and change nothing.
 *
 * <p>A region is (left, top, right, bottom) in pixels from the frame's top-left corner.
 */
public final class BarcodeRecognizer {
    /** Looks for QR and linear codes. */
    public static final int DETECT_ALL = 0;
    /** Looks for EAN-8, EAN-13, UPC-A, UPC-E, Interleaved 2 of 5, Code 39 and Code 128. */
    public static final int DETECT_LINEAR = 1;
    /** Looks for QR codes. */
    public static final int DETECT_QR = 2;

    /** The number of floats of a region. */
    public static final int REGION_LENGTH = 4;
    /** The number of floats that {@link #transformMatrix} writes. */
    public static final int MATRIX_LENGTH = 16;
    /** The number of floats that {@link #rectangle} writes. */
    public static final int RECTANGLE_LENGTH = 8;

    static {
        System.loadLibrary("kelm");
    }

    private BarcodeRecognizer() {}

    /**
     * Returns the handle of a new recognizer, or 0 on failure.
     *
     * @param useTracker has no visible effect: there is no tracker for barcodes, so every frame is searched afresh
     * @param detectionMode one of the {@code DETECT_} constants; any other value means {@link #DETECT_ALL}
     */
    public static native long init(int useTracker, int detectionMode);

    /** Frees the recognizer. The handle 0 is ignored. */
    public static native void release(long handle);

    /** Sets the size in pixels of the frames to come, from 7 × 7 to 2560 × 1920. False for any other. */
    public static native boolean setFrameSize(int width, int height, long handle);

    /**
     * Searches only this region from now on. An empty or inverted one brings back the whole frame. False before a
     * frame size is set, and for a value that is not finite.
     */
    public static native boolean setROI(float[] roi, long handle);

    /** Returns the region that is searched, or null while none is set. */
    public static native float[] getROI(long handle);

    /**
     * Returns the region of a code that the last frame showed but did not yield, which is worth focusing the camera on.
     * Null if there is none, as after every frame that has a result.
     */
    public static native float[] getSuggestedROI(long handle);

    /**
     * Searches a frame.
     *
     * @param frame starts with width × height bytes of luminance, row after row, as an NV21 frame does
     * @return the milliseconds that the search took, whether or not it found a code; -1, with the results of the frame
     *     before kept, on failure, as before a frame size is set
     */
    public static native int processFrame(byte[] frame, long handle);

    /** Returns the number of results of the last frame, whose indices start at 0. */
    public static native int objectCount(long handle);

    /** Returns the bytes of a result's text. Null without such a result, and for an empty text. */
    public static native byte[] objectText(int index, long handle);

    /** Returns "QR", "EAN8", "EAN13", "UPCA", "UPCE", "CODE25", "CODE39" or "CODE128". Null without such a result. */
    public static native String objectType(int index, long handle);

    /**
     * Writes the pose of a result, a 4 × 4 matrix column by column. It takes a point (x, y, 1, 1) of the code, in code
     * widths from its centre, to (X, Y, Z, 1) in front of the camera; (X / Z, Y / Z) is where the frame shows it, in
     * frame widths from the frame's centre. False without such a result.
     */
    public static native boolean transformMatrix(int index, float[] matrix, long handle);

    /**
     * Writes (x, y) of the code's top-left, top-right, bottom-right and bottom-left corner: a QR code's own corners,
     * however it is turned, but a linear code's as they lie in the picture, whichever way the code reads (its
     * bottom-left is the corner nearest the picture's bottom-left). They are <b>not in pixels</b> but in frame widths
     * from the frame's centre: the pixel is
     * (x × width + width / 2, y × width + height / 2).
     * False without such a result, or if a corner is not in front of the camera.
     */
    public static native boolean rectangle(int index, float[] corners, long handle);
}
