package dorvan.kelto.tests;

import java.io.IOException;
import java.nio.charset.StandardCharsets;

/**
 * A picture as ffmpeg decodes it, the reference that what the player shows is
 * compared with: its size from ffprobe, its pixels as rgb24, rows top first.
 */
final class FfmpegPicture {
    final int width;
    final int height;
    private final byte[] rgb;

    private FfmpegPicture(int width, int height, byte[] rgb) {
        this.width = width;
        this.height = height;
        this.rgb = rgb;
    }

    /** Picture {@code n} (counted from 0) of the first video stream of the file {@code name}. */
    static FfmpegPicture decode(String name, int n) throws IOException, InterruptedException {
        String[] size = new String(run("ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                "stream=width,height", "-of", "csv=p=0", name), StandardCharsets.US_ASCII).trim().split(",");
        int width = Integer.parseInt(size[0]);
        int height = Integer.parseInt(size[1]);
        byte[] rgb = run("ffmpeg", "-nostdin", "-v", "error", "-i", name, "-map", "0:v:0", "-vf",
                "select=eq(n\\," + n + ")", "-fps_mode", "passthrough", "-frames:v", "1", "-f", "rawvideo",
                "-pix_fmt", "rgb24", "-");
        if (rgb.length != width * height * 3) {
            throw new IOException("ffmpeg gave " + rgb.length + " bytes for picture " + n + " of " + name + ", not "
                    + width + " x " + height + " x 3");
        }
        return new FfmpegPicture(width, height, rgb);
    }

    /** The pixel at (x, y) as 0xRRGGBB. */
    int rgbAt(int x, int y) {
        int i = (y * width + x) * 3;
        return (rgb[i] & 255) << 16 | (rgb[i + 1] & 255) << 8 | (rgb[i + 2] & 255);
    }

    /** The command's standard output; its errors go to this process's standard error. */
    private static byte[] run(String... command) throws IOException, InterruptedException {
        Process process = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.INHERIT).start();
        process.getOutputStream().close();
        byte[] out = process.getInputStream().readAllBytes();
        int exit = process.waitFor();
        if (exit != 0) {
            throw new IOException(String.join(" ", command) + " - exit status " + exit);
        }
        return out;
    }
}
