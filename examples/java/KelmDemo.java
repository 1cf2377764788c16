import com.brontel.android.kelm.common.Image;
import com.brontel.android.kelm.imageprocessing.QualityEvaluator;
import com.brontel.android.kelm.vision.BarcodeGenerator;
import com.brontel.android.kelm.vision.BarcodeRecognizer;
import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.awt.image.DataBufferByte;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import javax.imageio.ImageIO;

/**
 * What kelm does, in a minute: generates a QR code and saves it as a PNG, reads it back from a camera-sized frame,
 * and scores a sharp and a blurred picture. Given pictures of your own, it reads their codes and scores them instead.
 *
 * <pre>
 * java -Djava.library.path=FOLDER_OF_LIBKELM -cp kelm.jar:kelm-demo.jar KelmDemo \
 *     [-classifier classifier.txt] [-out FOLDER] [PICTURE.png|.jpg ...]
 * </pre>
 *
 * Exits with 1 if the round trip fails, or if one of your pictures could not be used.
 */
public final class KelmDemo {
    private static final int FRAME_WIDTH = 640;
    private static final int FRAME_HEIGHT = 480;
    /** The largest frame that the recognizer takes; larger pictures are scaled down to fit. */
    private static final int LARGEST_WIDTH = 2560;
    private static final int LARGEST_HEIGHT = 1920;
    private static final int SMALLEST_SIDE = 7;

    private KelmDemo() {}

    public static void main(String[] arguments) throws IOException {
        String classifierFile = "classifier.txt";
        File outputFolder = new File(".");
        List<String> pictures = new ArrayList<>();
        for (int i = 0; i < arguments.length; ++i) {
            if (arguments[i].equals("-classifier") && i + 1 < arguments.length) {
                classifierFile = arguments[++i];
            } else if (arguments[i].equals("-out") && i + 1 < arguments.length) {
                outputFolder = new File(arguments[++i]);
            } else {
                pictures.add(arguments[i]);
            }
        }

        String classifier = new String(Files.readAllBytes(Paths.get(classifierFile)), StandardCharsets.UTF_8);
        long evaluator = QualityEvaluator.init(classifier);
        if (evaluator == 0) {
            System.out.println(classifierFile + " holds no classifier");
            System.exit(1);
        }
        boolean succeeded = pictures.isEmpty() ? roundTrip(evaluator, outputFolder) : readPictures(evaluator, pictures);
        QualityEvaluator.release(evaluator);
        System.exit(succeeded ? 0 : 1);
    }

    /** Generates a QR code, saves it, reads it back, and scores a sharp and a blurred mosaic. */
    private static boolean roundTrip(long evaluator, File outputFolder) throws IOException {
        String text = "Hello from kelm";
        long generator = BarcodeGenerator.init(null);
        long qr = BarcodeGenerator.createQrImage(generator, text.getBytes(StandardCharsets.UTF_8),
                BarcodeGenerator.MODE_BYTE, BarcodeGenerator.LEVEL_M, false);
        BarcodeGenerator.release(generator);
        if (qr == 0) {
            System.out.println("The QR code could not be generated");
            return false;
        }
        int side = Image.getWidth(qr);
        BufferedImage symbol = new BufferedImage(side, side, BufferedImage.TYPE_BYTE_GRAY);
        symbol.getRaster().setDataElements(0, 0, side, side, Image.getData(qr));
        Image.release(qr);

        outputFolder.mkdirs();
        File png = new File(outputFolder, "kelm-qr.png");
        ImageIO.write(symbol, "png", png);
        System.out.println("Generated \"" + text + "\" as a QR code of " + side + " x " + side + " pixels: " + png);

        // The saved file, pasted into a white frame such as a camera gives.
        byte[] saved = luminanceOf(ImageIO.read(png));
        byte[] frame = new byte[FRAME_WIDTH * FRAME_HEIGHT];
        Arrays.fill(frame, (byte) 255);
        int left = 200;
        int top = 100;
        for (int row = 0; row < side; ++row) {
            System.arraycopy(saved, row * side, frame, (top + row) * FRAME_WIDTH + left, side);
        }
        System.out.println("Pasted it at (" + left + ", " + top + ") into a frame of " + FRAME_WIDTH + " x "
                + FRAME_HEIGHT);
        List<String> found = recognise(frame, FRAME_WIDTH, FRAME_HEIGHT, 1);
        boolean readBack = found.size() == 1 && found.get(0).equals(text);

        byte[] sharp = mosaic(FRAME_WIDTH, FRAME_HEIGHT);
        byte[] blurred = gaussianBlur(sharp, FRAME_WIDTH, FRAME_HEIGHT, 3);
        float sharpScore = printQuality("A sharp mosaic: ", evaluator, sharp, FRAME_WIDTH, FRAME_HEIGHT);
        float blurredScore = printQuality("The same, blurred: ", evaluator, blurred, FRAME_WIDTH, FRAME_HEIGHT);

        boolean scored = sharpScore > blurredScore;
        System.out.println(readBack && scored ? "The round trip worked." : "The round trip FAILED.");
        return readBack && scored;
    }

    /** Reads the codes of each picture and scores it. False if one could not be used. */
    private static boolean readPictures(long evaluator, List<String> pictures) {
        boolean allUsed = true;
        for (String name : pictures) {
            System.out.println(name + ":");
            File file = new File(name);
            BufferedImage picture = null;
            try {
                picture = file.isFile() ? ImageIO.read(file) : null;
            } catch (IOException failure) {
                System.out.println("  could not be read: " + failure.getMessage());
            }
            if (picture == null) {
                System.out.println(file.isFile()
                        ? "  is not a picture that this demo can use: it takes PNG and JPEG files"
                        : "  is not a file");
                allUsed = false;
                continue;
            }
            int width = picture.getWidth();
            int height = picture.getHeight();
            if (width < SMALLEST_SIDE || height < SMALLEST_SIDE) {
                System.out.println("  is too small: " + width + " x " + height + " pixels");
                allUsed = false;
                continue;
            }
            byte[] luminance = luminanceOf(picture);
            int scale = Math.max(ceilDiv(width, LARGEST_WIDTH), ceilDiv(height, LARGEST_HEIGHT));
            if (scale > 1) {
                luminance = shrink(luminance, width, height, scale);
                width /= scale;
                height /= scale;
                System.out.println("  scaled down by " + scale + " to " + width + " x " + height + " pixels");
            }
            recognise(luminance, width, height, scale);
            printQuality("  ", evaluator, luminance, width, height);
        }
        return allUsed;
    }

    /** Prints each code's type, text and corners, in pixels of a picture `scale` times larger; returns the texts. */
    private static List<String> recognise(byte[] luminance, int width, int height, int scale) {
        List<String> texts = new ArrayList<>();
        long recognizer = BarcodeRecognizer.init(0, BarcodeRecognizer.DETECT_ALL);
        if (!BarcodeRecognizer.setFrameSize(width, height, recognizer)
                || BarcodeRecognizer.processFrame(luminance, recognizer) < 0) {
            System.out.println("  could not be searched for codes");
        } else if (BarcodeRecognizer.objectCount(recognizer) == 0) {
            System.out.println("  No code found");
        }
        for (int i = 0; i < Math.max(0, BarcodeRecognizer.objectCount(recognizer)); ++i) {
            byte[] bytes = BarcodeRecognizer.objectText(i, recognizer);
            String text = bytes == null ? "" : new String(bytes, StandardCharsets.UTF_8);
            texts.add(text);
            System.out.println("  Found " + BarcodeRecognizer.objectType(i, recognizer) + ": \"" + text + "\"");
            float[] corners = new float[BarcodeRecognizer.RECTANGLE_LENGTH];
            if (BarcodeRecognizer.rectangle(i, corners, recognizer)) {
                // The corners come in frame widths from the frame's centre.
                StringBuilder line = new StringBuilder("  corners in pixels (top-left, top-right, bottom-right, "
                        + "bottom-left):");
                for (int corner = 0; corner < 4; ++corner) {
                    float x = (corners[2 * corner] * width + width / 2f) * scale;
                    float y = (corners[2 * corner + 1] * width + height / 2f) * scale;
                    line.append(String.format(" (%.0f, %.0f)", x, y));
                }
                System.out.println(line);
            }
        }
        BarcodeRecognizer.release(recognizer);
        return texts;
    }

    /** Prints and returns the quality score of grey pixels, and prints their blur score. */
    private static float printQuality(String label, long evaluator, byte[] luminance, int width, int height) {
        long image = Image.init();
        Image.setWidth(width, image);
        Image.setHeight(height, image);
        Image.setFormat(Image.FORMAT_GRAY8, image);
        Image.setData(luminance, image);
        float quality = QualityEvaluator.qualityScore(evaluator, image);
        float blur = QualityEvaluator.blurScore(evaluator, image);
        Image.release(image);
        System.out.println(String.format("%squality %.3f (0 poor, 1 good), blur %.3f (rises with blur)", label,
                quality, blur));
        return quality;
    }

    /** The grey levels of a picture, converted by the library from RGBA. */
    private static byte[] luminanceOf(BufferedImage picture) {
        int width = picture.getWidth();
        int height = picture.getHeight();
        BufferedImage rgba = new BufferedImage(width, height, BufferedImage.TYPE_4BYTE_ABGR);
        // On white, as a transparent picture would be shown.
        Graphics2D canvas = rgba.createGraphics();
        canvas.setColor(Color.WHITE);
        canvas.fillRect(0, 0, width, height);
        canvas.drawImage(picture, 0, 0, null);
        canvas.dispose();
        byte[] abgr = ((DataBufferByte) rgba.getRaster().getDataBuffer()).getData();
        for (int i = 0; i < abgr.length; i += 4) {
            byte alpha = abgr[i];
            byte blue = abgr[i + 1];
            abgr[i] = abgr[i + 3];
            abgr[i + 1] = abgr[i + 2];
            abgr[i + 2] = blue;
            abgr[i + 3] = alpha;
        }
        long image = Image.init();
        Image.setWidth(width, image);
        Image.setHeight(height, image);
        Image.setFormat(Image.FORMAT_RGBA, image);
        Image.setData(abgr, image);
        byte[] grey = Image.convertToFormat(Image.FORMAT_GRAY8, image) == 1 ? Image.getData(image) : null;
        Image.release(image);
        if (grey == null) throw new OutOfMemoryError("no memory to convert a picture of " + width + " x " + height);
        return grey;
    }

    private static int ceilDiv(int numerator, int denominator) {
        return (numerator + denominator - 1) / denominator;
    }

    /** The mean of each square of scale × scale pixels. */
    private static byte[] shrink(byte[] pixels, int width, int height, int scale) {
        int smallWidth = width / scale;
        int smallHeight = height / scale;
        byte[] small = new byte[smallWidth * smallHeight];
        for (int y = 0; y < smallHeight; ++y) {
            for (int x = 0; x < smallWidth; ++x) {
                int sum = 0;
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        sum += pixels[(y * scale + dy) * width + x * scale + dx] & 0xff;
                    }
                }
                small[y * smallWidth + x] = (byte) (sum / (scale * scale));
            }
        }
        return small;
    }

    /** Squares of 16 pixels in random grey levels: sharp edges everywhere. */
    private static byte[] mosaic(int width, int height) {
        int side = 16;
        Random random = new Random(7);
        int columns = ceilDiv(width, side);
        byte[] levels = new byte[columns * ceilDiv(height, side)];
        random.nextBytes(levels);
        byte[] pixels = new byte[width * height];
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels[y * width + x] = levels[(y / side) * columns + x / side];
            }
        }
        return pixels;
    }

    /** A Gaussian blur of standard deviation sigma, one row and one column at a time, repeating the borders. */
    private static byte[] gaussianBlur(byte[] pixels, int width, int height, double sigma) {
        int radius = (int) Math.ceil(3 * sigma);
        double[] weights = new double[2 * radius + 1];
        for (int i = -radius; i <= radius; ++i) {
            weights[i + radius] = Math.exp(-i * i / (2 * sigma * sigma));
        }
        double[] values = new double[width * height];
        for (int i = 0; i < values.length; ++i) {
            values[i] = pixels[i] & 0xff;
        }
        double[] rows = smoothAlong(values, width, height, weights, false);
        double[] smoothed = smoothAlong(rows, width, height, weights, true);
        byte[] blurred = new byte[width * height];
        for (int i = 0; i < blurred.length; ++i) {
            blurred[i] = (byte) Math.round(smoothed[i]);
        }
        return blurred;
    }

    /** The weighted mean of each value's neighbours along its row, or along its column, repeating the borders. */
    private static double[] smoothAlong(double[] values, int width, int height, double[] weights, boolean columns) {
        int radius = weights.length / 2;
        double total = 0;
        for (double weight : weights) {
            total += weight;
        }
        double[] smoothed = new double[width * height];
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double sum = 0;
                for (int i = -radius; i <= radius; ++i) {
                    int sx = columns ? x : Math.min(width - 1, Math.max(0, x + i));
                    int sy = columns ? Math.min(height - 1, Math.max(0, y + i)) : y;
                    sum += weights[i + radius] * values[sy * width + sx];
                }
                smoothed[y * width + x] = sum / total;
            }
        }
        return smoothed;
    }
}
