import com.brontel.android.kelm.common.Image;
import com.brontel.android.kelm.imageprocessing.ImageScreener;
import com.brontel.android.kelm.imageprocessing.QualityEvaluator;
import com.brontel.android.kelm.vision.BarcodeGenerator;
import com.brontel.android.kelm.vision.BarcodeRecognizer;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/**
 * Calls every native method of the five classes on a real virtual machine, which should run with -Xcheck:jni: a
 * QR code goes from the generator through an image to the recognizer, and each method also meets the handle 0, null
 * and arrays that are too short. Nothing may throw, and each call must give its documented value.
 */
public final class NativeMethodsCheck {
    private static final int WIDTH = 640;
    private static final int HEIGHT = 480;
    private static final String TEXT = "HELLO KELM 42";

    /** Scores a flat image of level v as 1 / (1 + exp(2 - 4 v / 255)). */
    private static final String BRIGHT_IS_GOOD = "[AClassifierParams]\nversion = 1.0\nclassesNumber = 2\n"
            + "probClass0 = 0.5\nprobClass1 = 0.5\n[EnabledFactors]\nBrightnessMean = 1\n"
            + "[F_BrightnessMean0/class0]\naType = Exponential\nlambda = 4\n"
            + "[F_BrightnessMean0/class1]\naType = BackExponential\nlambda = 4\n";

    private static int failures = 0;

    private NativeMethodsCheck() {}

    private static void check(String what, boolean holds) {
        if (!holds) {
            System.out.println("FAILED: " + what);
            ++failures;
        }
    }

    public static void main(String[] arguments) {
        try {
            long image = generatorMethods();
            imageMethods(image);
            recognizerMethods(image);
            Image.release(image);
            qualityMethods();
            screenerMethods();
        } catch (Throwable thrown) {
            System.out.println("FAILED: " + thrown);
            ++failures;
        }
        System.out.println(failures == 0 ? "All native methods behaved" : failures + " checks failed");
        System.exit(failures == 0 ? 0 : 1);
    }

    /** Returns a generated QR code of TEXT. */
    private static long generatorMethods() {
        long generator = BarcodeGenerator.init(null);
        check("generator init with null", generator != 0);
        long other = BarcodeGenerator.init("ignored");
        check("generator init with a string", other != 0);
        BarcodeGenerator.release(other);
        BarcodeGenerator.release(0);

        byte[] text = TEXT.getBytes(StandardCharsets.US_ASCII);
        int mode = BarcodeGenerator.MODE_ALPHANUMERIC;
        int level = BarcodeGenerator.LEVEL_M;
        check("createQrImage, handle 0", BarcodeGenerator.createQrImage(0, text, mode, level, false) == 0);
        check("createQrImage, null text", BarcodeGenerator.createQrImage(generator, null, mode, level, false) == 0);
        check("createQrImage, a text outside the mode",
                BarcodeGenerator.createQrImage(generator, "a;b".getBytes(StandardCharsets.US_ASCII), mode, level, false)
                        == 0);
        byte[] longest = new byte[2953];
        byte[] tooLong = new byte[2954];
        Arrays.fill(longest, (byte) 'a');
        Arrays.fill(tooLong, (byte) 'a');
        long largest = BarcodeGenerator.createQrImage(generator, longest, BarcodeGenerator.MODE_BYTE, 0, false);
        check("createQrImage, the longest text", Image.getWidth(largest) == (4 * 40 + 25) * 4);
        Image.release(largest);
        check("createQrImage, too long a text",
                BarcodeGenerator.createQrImage(generator, tooLong, BarcodeGenerator.MODE_BYTE, 0, false) == 0);
        // The array has no terminator of its own, and a zero byte ends the text.
        byte[] withZero = Arrays.copyOf(text, text.length + 3);
        long cut = BarcodeGenerator.createQrImage(generator, withZero, mode, level, true);
        long image = BarcodeGenerator.createQrImage(generator, text, mode, level, false);
        check("createQrImage", image != 0 && cut != 0);
        check("a zero byte ends the text", Arrays.equals(Image.getData(cut), Image.getData(image)));
        Image.release(cut);
        BarcodeGenerator.release(generator);
        return image;
    }

    private static void imageMethods(long qr) {
        int side = Image.getWidth(qr);
        check("the generated image is a square of (4 version + 25) 4 pixels",
                side == Image.getHeight(qr) && side % 4 == 0 && (side / 4 - 25) % 4 == 0);
        check("the generated image is grey", Image.getFormat(qr) == Image.FORMAT_GRAY8);
        byte[] pixels = Image.getData(qr);
        check("getData", pixels != null && pixels.length == side * side);
        check("getDescription without one", Image.getDescription(qr) == null);

        check("getWidth, handle 0", Image.getWidth(0) == -1);
        check("getHeight, handle 0", Image.getHeight(0) == -1);
        check("getFormat, handle 0", Image.getFormat(0) == -1);
        check("getData, handle 0", Image.getData(0) == null);
        check("getDescription, handle 0", Image.getDescription(0) == null);
        check("convertToFormat, handle 0", Image.convertToFormat(Image.FORMAT_RGBA, 0) == 0);
        Image.setWidth(1, 0);
        Image.setHeight(1, 0);
        Image.setFormat(1, 0);
        Image.setData(new byte[1], 0);
        Image.setDescription("none", 0);
        Image.release(0);

        long image = Image.init();
        check("init", image != 0 && Image.getWidth(image) == 0 && Image.getFormat(image) == Image.FORMAT_RGBA);
        Image.setWidth(2, image);
        Image.setHeight(1, image);
        Image.setFormat(Image.FORMAT_RGBA, image);
        check("getData with fewer bytes than the size needs", Image.getData(image) == null);
        check("convertToFormat without pixels", Image.convertToFormat(Image.FORMAT_GRAY8, image) == 0);
        Image.setData(null, image);
        byte[] rgba = {10, 20, 30, 40, 50, 60, 70, 80};
        Image.setData(rgba, image);
        check("setData and getData", Arrays.equals(Image.getData(image), rgba));
        check("convertToFormat RGBA to ARGB", Image.convertToFormat(Image.FORMAT_ARGB, image) == 1);
        check("ARGB", Arrays.equals(Image.getData(image), new byte[] {40, 10, 20, 30, 80, 50, 60, 70}));
        check("convertToFormat ARGB to RGBA", Image.convertToFormat(Image.FORMAT_RGBA, image) == 1);
        check("and back", Arrays.equals(Image.getData(image), rgba));
        check("convertToFormat to the same format", Image.convertToFormat(Image.FORMAT_RGBA, image) == 1);
        check("convertToFormat to no format", Image.convertToFormat(Image.FORMAT_NONE, image) == 0);
        Image.setWidth(-1, image);
        check("getData for a size that does not fit", Image.getData(image) == null);

        Image.setDescription("Größe", image);
        check("setDescription and getDescription", "Größe".equals(Image.getDescription(image)));
        Image.setDescription(null, image);
        check("setDescription(null) removes it", Image.getDescription(image) == null);
        Image.release(image);
    }

    /** A white frame with the code pasted at (x, y). */
    private static byte[] frameWith(long qr, int x, int y) {
        byte[] frame = new byte[WIDTH * HEIGHT];
        Arrays.fill(frame, (byte) 255);
        int side = Image.getWidth(qr);
        byte[] pixels = Image.getData(qr);
        for (int row = 0; row < side; ++row) {
            System.arraycopy(pixels, row * side, frame, (y + row) * WIDTH + x, side);
        }
        return frame;
    }

    private static void recognizerMethods(long qr) {
        check("recognizer methods, handle 0",
                !BarcodeRecognizer.setFrameSize(WIDTH, HEIGHT, 0) && !BarcodeRecognizer.setROI(new float[4], 0)
                        && BarcodeRecognizer.getROI(0) == null && BarcodeRecognizer.getSuggestedROI(0) == null
                        && BarcodeRecognizer.processFrame(new byte[WIDTH * HEIGHT], 0) == -1
                        && BarcodeRecognizer.objectCount(0) == -1 && BarcodeRecognizer.objectText(0, 0) == null
                        && BarcodeRecognizer.objectType(0, 0) == null
                        && !BarcodeRecognizer.transformMatrix(0, new float[16], 0)
                        && !BarcodeRecognizer.rectangle(0, new float[8], 0));
        BarcodeRecognizer.release(0);

        long recognizer = BarcodeRecognizer.init(0, BarcodeRecognizer.DETECT_ALL);
        check("recognizer init", recognizer != 0);
        check("getROI before a frame size", BarcodeRecognizer.getROI(recognizer) == null);
        check("processFrame before a frame size", BarcodeRecognizer.processFrame(new byte[1], recognizer) == -1);
        check("setFrameSize 6 x 480", !BarcodeRecognizer.setFrameSize(6, 480, recognizer));
        check("setFrameSize", BarcodeRecognizer.setFrameSize(WIDTH, HEIGHT, recognizer));

        check("setROI, null", !BarcodeRecognizer.setROI(null, recognizer));
        check("setROI, 3 floats", !BarcodeRecognizer.setROI(new float[3], recognizer));
        check("setROI, not finite", !BarcodeRecognizer.setROI(new float[] {0, 0, Float.NaN, 10}, recognizer));
        check("getROI after refusals", BarcodeRecognizer.getROI(recognizer) == null);
        float[] region = {10, 20, 630, 470};
        check("setROI", BarcodeRecognizer.setROI(region, recognizer));
        float[] read = BarcodeRecognizer.getROI(recognizer);
        check("getROI", read != null && read.length == 4 && Math.abs(read[2] - 630) < 0.01f
                && Math.abs(read[1] - 20) < 0.01f);
        check("an inverted region clears it", BarcodeRecognizer.setROI(new float[] {10, 10, 5, 5}, recognizer)
                && BarcodeRecognizer.getROI(recognizer) == null);

        byte[] frame = frameWith(qr, 200, 120);
        check("processFrame, null", BarcodeRecognizer.processFrame(null, recognizer) == -1);
        check("processFrame, a short frame",
                BarcodeRecognizer.processFrame(new byte[WIDTH * HEIGHT - 1], recognizer) == -1);
        check("processFrame", BarcodeRecognizer.processFrame(frame, recognizer) >= 0);
        check("objectCount", BarcodeRecognizer.objectCount(recognizer) == 1);
        check("objectText", Arrays.equals(BarcodeRecognizer.objectText(0, recognizer),
                TEXT.getBytes(StandardCharsets.US_ASCII)));
        check("objectType", "QR".equals(BarcodeRecognizer.objectType(0, recognizer)));
        check("getSuggestedROI after a result", BarcodeRecognizer.getSuggestedROI(recognizer) == null);
        check("objectText and objectType of no result", BarcodeRecognizer.objectText(1, recognizer) == null
                && BarcodeRecognizer.objectType(-1, recognizer) == null);

        float[] matrix = new float[16];
        check("transformMatrix", BarcodeRecognizer.transformMatrix(0, matrix, recognizer) && matrix[15] != 0);
        check("transformMatrix, short and null arrays", !BarcodeRecognizer.transformMatrix(0, new float[15], recognizer)
                && !BarcodeRecognizer.transformMatrix(0, null, recognizer)
                && !BarcodeRecognizer.transformMatrix(1, new float[16], recognizer));
        float[] corners = new float[8];
        check("rectangle", BarcodeRecognizer.rectangle(0, corners, recognizer));
        int side = Image.getWidth(qr);
        int margin = 16;
        float left = corners[0] * WIDTH + WIDTH / 2f;
        float top = corners[1] * WIDTH + HEIGHT / 2f;
        check("the top-left corner lies within a module of the symbol's",
                Math.abs(left - (200 + margin)) < 4 && Math.abs(top - (120 + margin)) < 4);
        float right = corners[4] * WIDTH + WIDTH / 2f;
        check("the bottom-right corner too", Math.abs(right - (200 + side - margin)) < 4);
        float[] untouched = new float[7];
        check("rectangle, short and null arrays", !BarcodeRecognizer.rectangle(0, untouched, recognizer)
                && !BarcodeRecognizer.rectangle(0, null, recognizer) && Arrays.equals(untouched, new float[7]));

        byte[] blank = new byte[WIDTH * HEIGHT * 3 / 2];
        Arrays.fill(blank, (byte) 255);
        check("a whole NV21 frame", BarcodeRecognizer.processFrame(blank, recognizer) >= 0);
        check("a blank frame has no result", BarcodeRecognizer.objectCount(recognizer) == 0);
        BarcodeRecognizer.release(recognizer);
    }

    /** A flat grey image, in a new handle. */
    private static long flatImage(int level) {
        long image = Image.init();
        byte[] pixels = new byte[64 * 48];
        Arrays.fill(pixels, (byte) level);
        Image.setWidth(64, image);
        Image.setHeight(48, image);
        Image.setFormat(Image.FORMAT_GRAY8, image);
        Image.setData(pixels, image);
        return image;
    }

    private static void qualityMethods() {
        check("quality init, null", QualityEvaluator.init(null) == 0);
        check("quality init, no classifier", QualityEvaluator.init("[AClassifierParams]\nversion = 1.0\n") == 0);
        check("quality release, handle 0", QualityEvaluator.release(0) == -1);

        long evaluator = QualityEvaluator.init(BRIGHT_IS_GOOD);
        check("quality init", evaluator != 0);
        long image = flatImage(200);
        double expected = 1 / (1 + Math.exp(2 - 4 * 200 / 255.0));
        check("qualityScore", Math.abs(QualityEvaluator.qualityScore(evaluator, image) - expected) < 1e-4);
        check("blurScore without its factors", QualityEvaluator.blurScore(evaluator, image) == -1);
        check("motionBlurScore without its factor", QualityEvaluator.motionBlurScore(evaluator, image) == -1);
        check("scores, handle 0", QualityEvaluator.qualityScore(0, image) == -1
                && QualityEvaluator.blurScore(0, image) == -1 && QualityEvaluator.motionBlurScore(0, image) == -1);
        check("scores, image 0", QualityEvaluator.qualityScore(evaluator, 0) == -1
                && QualityEvaluator.blurScore(evaluator, 0) == -1
                && QualityEvaluator.motionBlurScore(evaluator, 0) == -1);
        Image.setHeight(49, image);
        check("qualityScore of an image with too few bytes", QualityEvaluator.qualityScore(evaluator, image) == -1);
        Image.release(image);
        check("quality release", QualityEvaluator.release(evaluator) == 0);
    }

    private static void screenerMethods() {
        check("screener methods, handle 0", ImageScreener.addClassifier(0, BRIGHT_IS_GOOD) == -1
                && ImageScreener.release(0) == -1
                && !ImageScreener.isLowQuality(0, new byte[4], 2, 2, Image.FORMAT_GRAY8));
        float[] report = new float[ImageScreener.REPORT_LENGTH];
        ImageScreener.getAllQualityFactors(0, new byte[4], 2, 2, Image.FORMAT_GRAY8, report);
        check("getAllQualityFactors, handle 0", Arrays.equals(report, new float[ImageScreener.REPORT_LENGTH]));

        long failed = ImageScreener.init(null);
        check("screener init with null", failed != 0);
        check("with a classifier that failed, every image is low quality",
                ImageScreener.isLowQuality(failed, bright(), 64, 48, Image.FORMAT_GRAY8));
        check("screener release", ImageScreener.release(failed) == 0);

        long screener = ImageScreener.init(BRIGHT_IS_GOOD);
        check("addClassifier", ImageScreener.addClassifier(screener, BRIGHT_IS_GOOD) == 0);
        check("addClassifier, null and broken texts", ImageScreener.addClassifier(screener, null) == -1
                && ImageScreener.addClassifier(screener, "[AClassifierParams]") == -1);
        check("isLowQuality", !ImageScreener.isLowQuality(screener, bright(), 64, 48, Image.FORMAT_GRAY8));
        check("isLowQuality, null pixels", ImageScreener.isLowQuality(screener, null, 64, 48, Image.FORMAT_GRAY8));
        check("isLowQuality, a short array",
                ImageScreener.isLowQuality(screener, bright(), 64, 49, Image.FORMAT_GRAY8));
        check("isLowQuality, a short array for RGBA",
                ImageScreener.isLowQuality(screener, bright(), 32, 48, Image.FORMAT_RGBA));
        check("isLowQuality, a negative width",
                ImageScreener.isLowQuality(screener, bright(), -64, 48, Image.FORMAT_GRAY8));
        check("isLowQuality, no format", ImageScreener.isLowQuality(screener, bright(), 64, 48, 99));

        ImageScreener.getAllQualityFactors(screener, bright(), 64, 48, Image.FORMAT_GRAY8, report);
        check("getAllQualityFactors", report[ImageScreener.FACTOR_BRIGHTNESS_MEAN] > 0.78f
                && report[ImageScreener.FACTOR_BLUR_PER] == -1 && report[ImageScreener.REPORT_LOW_QUALITY] == -1
                && report[ImageScreener.REPORT_SCORE] > 0.7f);
        float[] unmeasured = new float[ImageScreener.REPORT_LENGTH];
        ImageScreener.getAllQualityFactors(screener, null, 64, 48, Image.FORMAT_GRAY8, unmeasured);
        float[] allMissing = new float[ImageScreener.REPORT_LENGTH];
        for (int i = 0; i < allMissing.length; ++i) {
            allMissing[i] = i == ImageScreener.REPORT_LOW_QUALITY ? 1 : -1;
        }
        check("getAllQualityFactors copies back -1 when nothing was measured", Arrays.equals(unmeasured, allMissing));
        float[] short13 = new float[13];
        ImageScreener.getAllQualityFactors(screener, bright(), 64, 48, Image.FORMAT_GRAY8, short13);
        check("getAllQualityFactors, a short report", Arrays.equals(short13, new float[13]));
        ImageScreener.getAllQualityFactors(screener, bright(), 64, 48, Image.FORMAT_GRAY8, null);
        check("screener release", ImageScreener.release(screener) == 0);
    }

    private static byte[] bright() {
        byte[] pixels = new byte[64 * 48];
        Arrays.fill(pixels, (byte) 200);
        return pixels;
    }
}
