package dorvan.kelto.tests;

import dorvan.kelto.rovova.tarvo.TarvoException;
import dorvan.kelto.rovova.tarvo.TarvoFormat;
import dorvan.kelto.rovova.tarvo.TarvoFrame;
import dorvan.kelto.rovova.tarvo.TarvoInterface;
import dorvan.kelto.rovova.tarvo.TarvoSource;

import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.EOFException;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Random;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarOutputStream;

/**
 * TarvoInterface in a real JVM: every sample read through the binding gives
 * the C interface's formats, frames and time stamps; the binding's own
 * failures end in the exception "Exception" with their exact texts, each
 * checked with its full standard error output in a JVM of its own.
 *   TestTarvoInterface SAMPLES_DIR REFERENCE_PROGRAM SCRATCH_DIR
 *   TestTarvoInterface --case NAME SAMPLES_DIR   (one failure case, run by the above)
 */
public final class TestTarvoInterface {
    private static final String[] SAMPLES = {"still.ppm", "sequence.txt", "sequence.srs", "clip.avi", "clip.wmv",
        "mixed.txt"};
    private static final String REPORT = "ext_tarvo_interface: caught exception in library object:\n";
    private static final String BAD_HANDLE = REPORT + "VSManager::get - illegal index\n\n";

    private final Checks checks = new Checks();

    /** A frame class without the field "bits". */
    public static final class FrameWithoutBits {
        public int msDayUtc;
    }

    /** A frame class whose "bits" is of the wrong type. */
    public static final class FrameWithIntBits {
        public int[] bits = new int[16];
        public int msDayUtc;
    }

    public static void main(String[] args) throws java.lang.Exception {
        TestTarvoInterface test = new TestTarvoInterface();
        if (args.length == 3 && args[0].equals("--case")) {
            test.runCase(args[1], new File(args[2]));
            test.checks.finish("case " + args[1]);
        }
        File samples = new File(args[0]);
        for (String sample : SAMPLES) {
            test.sampleMatchesTheCInterface(samples, sample, args[1], new File(args[2]));
        }
        test.failureCasesInTheirOwnJvm(samples);
        test.withoutTheExceptionClassTheLookupErrorArrives(samples, new File(args[2]));
        test.checks.finish("TestTarvoInterface");
    }

    // ---- every sample, in order and shuffled, against the C interface

    private static final class Reference {
        String type;
        String descriptor;
        double fps;
        int size;
        List<int[]> formats = new ArrayList<>(); // width, height, szPixel, szLine, msDayUtc
        List<byte[]> frames = new ArrayList<>();
    }

    private void sampleMatchesTheCInterface(File samples, String sample, String program, File scratch)
            throws IOException, InterruptedException {
        String name = new File(samples, sample).getPath();
        Reference expected = reference(program, name, new File(scratch, sample + ".frames"));
        int handle = TarvoInterface.ext_tarvo_createVSFile(name);
        checks.check(handle >= 0, sample + ": opened");
        TarvoInterface source = new TarvoInterface(handle);
        checks.equal(expected.type, source.ext_tarvo_type(), sample + ": type");
        checks.equal(expected.descriptor, source.ext_tarvo_asciiDescriptor(), sample + ": descriptor");
        checks.equal(expected.fps, source.ext_tarvo_fps(), sample + ": fps");
        checks.equal(expected.size, source.ext_tarvo_size(), sample + ": size");

        List<Integer> order = new ArrayList<>();
        for (int i = 0; i < expected.size; ++i) {
            order.add(i);
        }
        List<Integer> shuffled = new ArrayList<>(order);
        Collections.shuffle(shuffled, new Random(12));
        order.addAll(shuffled);
        for (int position : order) {
            String at = sample + " frame " + position;
            int[] f = expected.formats.get(position);
            checks.equal(0, source.ext_tarvo_seek(position), at + ": seek");
            checks.equal(position, source.ext_tarvo_tell(), at + ": tell");
            TarvoFormat format = new TarvoFormat();
            checks.equal(0, source.ext_tarvo_getFormat(format), at + ": getFormat");
            checks.equal(Arrays.toString(Arrays.copyOf(f, 4)),
                    Arrays.toString(new int[] {format.width, format.height, format.szPixel, format.szLine}),
                    at + ": format");
            TarvoFrame frame = new TarvoFrame(format.szLine * format.height);
            checks.equal(0, source.ext_tarvo_getFrame(frame), at + ": getFrame");
            checks.equalBytes(expected.frames.get(position), frame.bits, at + ": bytes");
            checks.equal(f[4], frame.msDayUtc, at + ": msDayUtc");
        }
        checks.equal(0, source.ext_tarvo_destroy(), sample + ": destroy");

        // The wrapper reads the same frames into buffers of its own sizing.
        try (TarvoSource wrapped = TarvoSource.open(name)) {
            checks.equal(expected.size, wrapped.size(), sample + ": TarvoSource size");
            for (int position : shuffled) {
                wrapped.seek(position);
                TarvoFrame frame = wrapped.read();
                checks.equalBytes(expected.frames.get(position), frame.bits, sample + ": TarvoSource frame " + position);
                checks.equal(expected.formats.get(position)[4], frame.msDayUtc,
                        sample + ": TarvoSource msDayUtc " + position);
                checks.equal(expected.formats.get(position)[0], frame.format.width,
                        sample + ": TarvoSource width " + position);
            }
        } catch (TarvoException e) {
            checks.check(false, sample + ": TarvoSource - " + e.getMessage());
        }
    }

    private Reference reference(String program, String name, File output) throws IOException, InterruptedException {
        Process process = new ProcessBuilder(program, name, output.getPath())
                .redirectError(ProcessBuilder.Redirect.DISCARD).start();
        if (process.waitFor() != 0) {
            throw new IOException("reference - " + program + " failed on " + name);
        }
        Reference r = new Reference();
        try (DataInputStream in = new DataInputStream(new FileInputStream(output))) {
            r.type = line(in);
            r.descriptor = line(in);
            r.fps = Double.parseDouble(line(in));
            r.size = Integer.parseInt(line(in));
            for (int i = 0; i < r.size; ++i) {
                String[] fields = line(in).split(" ");
                int[] f = new int[5];
                for (int k = 0; k < 5; ++k) {
                    f[k] = Integer.parseInt(fields[k + 1]);
                }
                byte[] bits = new byte[f[3] * f[1]];
                in.readFully(bits);
                r.formats.add(f);
                r.frames.add(bits);
            }
        }
        return r;
    }

    private static String line(DataInputStream in) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        for (int b = in.read(); b != '\n'; b = in.read()) {
            if (b < 0) {
                throw new EOFException("reference - cut short");
            }
            bytes.write(b);
        }
        return bytes.toString(StandardCharsets.UTF_8);
    }

    // ---- the failure cases, each with its complete standard error output

    private void failureCasesInTheirOwnJvm(File samples) throws IOException, InterruptedException {
        String still = new File(samples, "still.ppm").getPath();
        String opened = "ext_tarvo_createVSFile: " + still + "\n";
        String[][] cases = {
            {"grab", REPORT + "ext_tarvo_createGrab: unsupported operation\n\n"},
            {"badHandle", BAD_HANDLE.repeat(8)},
            {"nullName", "Throwing java exception\ntarvo ctor: illegal string argument\n"},
            {"noBits", opened + "Throwing java exception\ntarvo javaGetFieldId: inexistent field\n"},
            {"intBits", opened + "Throwing java exception\ntarvo javaGetFieldId: inexistent field\n"},
            {"nullBits", opened + "Throwing java exception\ntarvo ext_tarvo_getFrame: null bits array\n"},
            {"shortArray", opened + "Throwing java exception\n"
                    + "tarvo ext_tarvo_getFrame: bits holds 9215 bytes, the frame needs 9216 bytes\n"},
        };
        for (String[] c : cases) {
            Checks.Run run = Checks.runJava(TestTarvoInterface.class.getName(), "--case", c[0], samples.getPath());
            checks.equal(0, run.exit, "case " + c[0] + ": exit status (its output: " + run.out + ")");
            checks.equal(c[1], run.err, "case " + c[0] + ": standard error");
        }
    }

    private void runCase(String name, File samples) {
        String still = new File(samples, "still.ppm").getPath();
        switch (name) {
            case "grab":
                checks.equal(-1, TarvoInterface.ext_tarvo_createVSGrab("still.ppm"), "createVSGrab");
                break;
            case "badHandle":
                badHandleGivesTheFailureValuesAndWritesNothing();
                break;
            case "nullName":
                checks.throwsNative(() -> TarvoInterface.ext_tarvo_createVSFile(null),
                        "tarvo ctor: illegal string argument", "createVSFile(null)");
                break;
            case "noBits": {
                TarvoInterface source = new TarvoInterface(TarvoInterface.ext_tarvo_createVSFile(still));
                Object frame = new FrameWithoutBits();
                checks.throwsNative(() -> source.ext_tarvo_getFrame(frame), "tarvo javaGetFieldId: inexistent field",
                        "frame without bits");
                break;
            }
            case "intBits": {
                TarvoInterface source = new TarvoInterface(TarvoInterface.ext_tarvo_createVSFile(still));
                Object frame = new FrameWithIntBits();
                checks.throwsNative(() -> source.ext_tarvo_getFrame(frame), "tarvo javaGetFieldId: inexistent field",
                        "frame with int[] bits");
                break;
            }
            case "nullBits": {
                TarvoInterface source = new TarvoInterface(TarvoInterface.ext_tarvo_createVSFile(still));
                TarvoFrame frame = new TarvoFrame();
                frame.msDayUtc = 777;
                checks.throwsNative(() -> source.ext_tarvo_getFrame(frame), "tarvo ext_tarvo_getFrame: null bits array",
                        "frame with null bits");
                checks.equal(777, frame.msDayUtc, "null bits: msDayUtc untouched");
                break;
            }
            case "noExceptionClass": {
                TarvoInterface source = new TarvoInterface(TarvoInterface.ext_tarvo_createVSFile(still));
                try {
                    source.ext_tarvo_getFrame(new FrameWithoutBits());
                    checks.check(false, "no exception class: nothing thrown");
                } catch (NoClassDefFoundError e) {
                    checks.equal("Exception", e.getMessage(), "no exception class: the lookup's error");
                }
                break;
            }
            case "shortArray":
                shortArrayIsRefusedAndNothingWritten(still);
                break;
            default:
                checks.check(false, "no case " + name);
        }
    }

    /** With the class "Exception" missing, the NoClassDefFoundError of its lookup reaches the caller. */
    private void withoutTheExceptionClassTheLookupErrorArrives(File samples, File scratch)
            throws IOException, InterruptedException {
        String[] classPath = System.getProperty("java.class.path").split(File.pathSeparator);
        File jar = new File(classPath[0]);
        File stripped = new File(scratch, "tarvo-without-Exception.jar");
        try (JarFile in = new JarFile(jar); JarOutputStream out = new JarOutputStream(new FileOutputStream(stripped))) {
            for (JarEntry entry : Collections.list(in.entries())) {
                if (!entry.getName().equals("Exception.class")) {
                    out.putNextEntry(new JarEntry(entry.getName()));
                    in.getInputStream(entry).transferTo(out);
                }
            }
        }
        String still = new File(samples, "still.ppm").getPath();
        Checks.Run run = Checks.runJava(null, List.of("-Djava.library.path=" + jar.getParent(), "-cp",
                stripped.getPath() + File.pathSeparator + classPath[1], TestTarvoInterface.class.getName(), "--case",
                "noExceptionClass", samples.getPath()));
        checks.equal(0, run.exit, "case noExceptionClass: exit status (its output: " + run.out + ")");
        checks.equal("ext_tarvo_createVSFile: " + still + "\nThrowing java exception\n"
                + "tarvo javaGetFieldId: inexistent field\n", run.err, "case noExceptionClass: standard error");
    }

    private void badHandleGivesTheFailureValuesAndWritesNothing() {
        TarvoInterface bad = new TarvoInterface(4711);
        checks.equal("<none>", bad.ext_tarvo_type(), "bad handle: type");
        checks.equal("<none>", bad.ext_tarvo_asciiDescriptor(), "bad handle: descriptor");
        checks.equal(0.0, bad.ext_tarvo_fps(), "bad handle: fps");
        checks.equal(0, bad.ext_tarvo_size(), "bad handle: size");
        checks.equal(-1, bad.ext_tarvo_tell(), "bad handle: tell");
        checks.equal(-1, bad.ext_tarvo_seek(3), "bad handle: seek");
        TarvoFormat format = new TarvoFormat();
        format.width = 11;
        format.height = 22;
        format.szPixel = 33;
        format.szLine = 44;
        checks.equal(-1, bad.ext_tarvo_getFormat(format), "bad handle: getFormat");
        checks.equal("11 22 33 44", format.width + " " + format.height + " " + format.szPixel + " " + format.szLine,
                "bad handle: format fields untouched");
        TarvoFrame frame = new TarvoFrame(64);
        Arrays.fill(frame.bits, (byte) 0x5a);
        frame.msDayUtc = 777;
        checks.equal(-1, bad.ext_tarvo_getFrame(frame), "bad handle: getFrame");
        byte[] untouched = new byte[64];
        Arrays.fill(untouched, (byte) 0x5a);
        checks.equalBytes(untouched, frame.bits, "bad handle: bits untouched");
        checks.equal(777, frame.msDayUtc, "bad handle: msDayUtc untouched");
        checks.equal(0, bad.ext_tarvo_destroy(), "bad handle: destroy");
    }

    private void shortArrayIsRefusedAndNothingWritten(String still) {
        TarvoInterface source = new TarvoInterface(TarvoInterface.ext_tarvo_createVSFile(still));
        TarvoFormat format = new TarvoFormat();
        checks.equal(0, source.ext_tarvo_getFormat(format), "short array: getFormat");
        int bytes = format.szLine * format.height;
        TarvoFrame frame = new TarvoFrame(bytes - 1);
        Arrays.fill(frame.bits, (byte) 0x5a);
        frame.msDayUtc = 777;
        checks.throwsNative(() -> source.ext_tarvo_getFrame(frame),
                "tarvo ext_tarvo_getFrame: bits holds " + (bytes - 1) + " bytes, the frame needs " + bytes + " bytes",
                "short array");
        byte[] untouched = new byte[bytes - 1];
        Arrays.fill(untouched, (byte) 0x5a);
        checks.equalBytes(untouched, frame.bits, "short array: bits untouched");
        checks.equal(777, frame.msDayUtc, "short array: msDayUtc untouched");
        // A longer array than the frame receives the frame and keeps the rest.
        TarvoFrame longer = new TarvoFrame(bytes + 5);
        Arrays.fill(longer.bits, (byte) 0x5a);
        checks.equal(0, source.ext_tarvo_getFrame(longer), "longer array: getFrame");
        byte[] tail = Arrays.copyOfRange(longer.bits, bytes, bytes + 5);
        checks.equalBytes(new byte[] {0x5a, 0x5a, 0x5a, 0x5a, 0x5a}, tail, "longer array: bytes past the frame kept");
    }
}
