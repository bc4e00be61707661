package dorvan.kelto.tests;

import dorvan.kelto.NativePlayer;
import dorvan.kelto.Player;
import dorvan.kelto.rovova.tarvo.TarvoSource;

import java.awt.Component;
import java.awt.Container;
import java.awt.EventQueue;
import java.awt.Label;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.Toolkit;
import java.awt.event.KeyEvent;
import java.awt.image.BufferedImage;
import java.io.File;
import java.util.Arrays;
import java.util.List;

import javax.imageio.ImageIO;

/**
 * The player on a real X server (run through with_xvfb.sh): a screenshot
 * shows in the window the picture that ffmpeg decodes for the position, the
 * keys step through a list and jump to a video's last frame, and the status
 * line tells position and time stamp. Without a display, `java -jar` says so.
 *   TestPlayer SAMPLES_DIR JAR SCRATCH_DIR
 */
public final class TestPlayer {
    private final Checks checks = new Checks();
    private final Robot robot;
    private final File scratch;

    private TestPlayer(File scratch) throws java.awt.AWTException {
        this.robot = new Robot();
        this.scratch = scratch;
    }

    public static void main(String[] args) throws java.lang.Exception {
        File samples = new File(args[0]);
        TestPlayer test = new TestPlayer(new File(args[2]));
        test.withoutDisplayTheJarSaysSo(args[1], new File(samples, "clip.avi").getPath());
        test.stepsThroughAList(samples);
        test.jumpsToAVideosLastFrame(new File(samples, "clip.avi").getPath());
        test.checks.finish("TestPlayer");
    }

    private void withoutDisplayTheJarSaysSo(String jar, String name) throws java.lang.Exception {
        Checks.Run run = Checks.runJava("DISPLAY", List.of("-jar", jar, name));
        checks.equal(1, run.exit, "no display: exit status");
        checks.equal("Player - no display to show " + name + " on: run it on a desktop, or set DISPLAY to an X server\n",
                run.err, "no display: message");
        Checks.Run usage = Checks.runJava(null, List.of("-jar", jar));
        checks.equal(2, usage.exit, "no name: exit status");
        checks.equal("usage: java -jar tarvo.jar NAME   (a video, a list of images, an image)\n", usage.err,
                "no name: message");
    }

    /** The list's members are frames/f0.pgm to frames/f5.pgm, grey and not alike top and bottom. */
    private void stepsThroughAList(File samples) throws java.lang.Exception {
        Player player = show(new File(samples, "sequence.txt").getPath());
        expectShown(player, 0, member(samples, 0), "sequence-0");
        checks.equal("1 / 6   0 ms   no rate   space: play/pause, arrows: step", status(player), "list: status");
        press(player, KeyEvent.VK_RIGHT);
        expectShown(player, 1, member(samples, 1), "sequence-1");
        press(player, KeyEvent.VK_LEFT);
        press(player, KeyEvent.VK_LEFT);
        expectShown(player, 5, member(samples, 5), "sequence-5");
        close(player);
    }

    private static FfmpegPicture member(File samples, int position) throws java.lang.Exception {
        return FfmpegPicture.decode(new File(samples, "frames/f" + position + ".pgm").getPath(), 0);
    }

    private void jumpsToAVideosLastFrame(String name) throws java.lang.Exception {
        Player player = show(name);
        press(player, KeyEvent.VK_END);
        int last;
        try (TarvoSource source = TarvoSource.open(name)) {
            last = source.size() - 1;
        }
        expectShown(player, last, FfmpegPicture.decode(name, last), "clip-last");
        checks.check(status(player).startsWith(last + 1 + " / " + (last + 1) + "   "), "video: status " + status(player));
        close(player);
    }

    /** A player window for the source, paused, on the screen. */
    private Player show(String name) throws java.lang.Exception {
        TarvoSource source = TarvoSource.open(name);
        Player[] player = new Player[1];
        EventQueue.invokeAndWait(() -> {
            player[0] = Player.open(source);
            player[0].pause();
            player[0].setLocation(0, 0);  // where the server puts it without a window manager
            player[0].setVisible(true);
        });
        settle();
        return player[0];
    }

    private void settle() {
        robot.waitForIdle();
        Toolkit.getDefaultToolkit().sync();
        robot.waitForIdle();
    }

    private void press(Player player, int key) throws java.lang.Exception {
        EventQueue.invokeAndWait(() -> {
            NativePlayer view = view(player);
            view.dispatchEvent(new KeyEvent(view, KeyEvent.KEY_PRESSED, System.currentTimeMillis(), 0, key,
                    KeyEvent.CHAR_UNDEFINED));
        });
        settle();
    }

    private void close(Player player) throws java.lang.Exception {
        EventQueue.invokeAndWait(player::dispose);
        settle();
    }

    /**
     * Checks that the player is at {@code position} and its view shows the
     * picture {@code want}, and saves the screenshot. The X server places, maps
     * and exposes the window in its own time, which the event queue does not
     * wait for: the screen (and the view's place on it) is read again until it
     * shows the picture, for 10 s at most.
     */
    private void expectShown(Player player, int position, FfmpegPicture want, String shotName)
            throws java.lang.Exception {
        checks.equal(position, player.position(), shotName + ": position");
        int width = want.width;
        int height = want.height;
        Point[] at = new Point[1];
        Rectangle screenArea = new Rectangle(Toolkit.getDefaultToolkit().getScreenSize());
        long deadline = System.nanoTime() + 10_000_000_000L;
        BufferedImage screen;
        int wrong;
        do {
            settle();
            // Where the window is comes with the server's answer too.
            EventQueue.invokeAndWait(() -> at[0] = view(player).getLocationOnScreen());
            screen = robot.createScreenCapture(screenArea);
            wrong = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if ((screen.getRGB(at[0].x + x, at[0].y + y) & 0xffffff) != want.rgbAt(x, y)) {
                        ++wrong;
                    }
                }
            }
        } while (wrong != 0 && System.nanoTime() < deadline);
        ImageIO.write(screen, "png", new File(scratch, "player-" + shotName + ".png"));
        for (int y = 0, shown = 0; y < height && wrong != 0; ++y) {
            for (int x = 0; x < width && shown < 3; ++x) {
                int got = screen.getRGB(at[0].x + x, at[0].y + y) & 0xffffff;
                if (got != want.rgbAt(x, y)) {
                    ++shown;
                    System.out.printf("%s: pixel (%d, %d) is %06x, not %06x%n", shotName, x, y, got, want.rgbAt(x, y));
                }
            }
        }
        checks.equal(0, wrong, shotName + ": pixels of the screenshot that differ from ffmpeg's picture");
    }

    private static NativePlayer view(Player player) {
        return (NativePlayer) find(player, NativePlayer.class);
    }

    private static String status(Player player) {
        return ((Label) find(player, Label.class)).getText();
    }

    private static Component find(Container container, Class<?> kind) {
        return Arrays.stream(container.getComponents()).filter(kind::isInstance).findFirst().orElseThrow();
    }
}
