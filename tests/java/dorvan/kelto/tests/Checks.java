package dorvan.kelto.tests;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/** What the Java test programs share: counted checks, and runs of one case in a JVM of its own. */
final class Checks {
    private int passed;
    private final List<String> failures = new ArrayList<>();

    void check(boolean condition, String what) {
        if (condition) {
            ++passed;
        } else {
            failures.add(what);
            System.out.println("FAILED: " + what);
        }
    }

    void equal(Object expected, Object actual, String what) {
        boolean same = expected == null ? actual == null : expected.equals(actual);
        check(same, what + ": expected <" + expected + ">, got <" + actual + ">");
    }

    void equalBytes(byte[] expected, byte[] actual, String what) {
        if (Arrays.equals(expected, actual)) {
            ++passed;
            return;
        }
        int at = Arrays.mismatch(expected, actual);
        check(false, what + ": bytes differ at " + at + " (lengths " + expected.length + ", " + actual.length + ")");
    }

    /** Runs {@code block}, which must throw the native libraries' exception "Exception" with {@code message}. */
    void throwsNative(Runnable block, String message, String what) {
        try {
            block.run();
            check(false, what + ": no exception");
        } catch (RuntimeException e) {
            equal("Exception", e.getClass().getName(), what + ": exception class");
            equal(message, e.getMessage(), what + ": exception message");
        }
    }

    /** Prints the count and exits: 0 when every check passed. */
    void finish(String program) {
        System.out.println(program + ": " + passed + " passed, " + failures.size() + " failed");
        System.exit(failures.isEmpty() ? 0 : 1);
    }

    /** What a run in a JVM of its own printed, and how it ended. */
    static final class Run {
        String out;
        String err;
        int exit;
    }

    /**
     * Runs {@code mainClass} with {@code args} in a new JVM of this one's class
     * path and environment, with JNI checks on: a misuse of JNI is reported on
     * the standard error stream.
     */
    static Run runJava(String mainClass, String... args) throws IOException, InterruptedException {
        List<String> javaArgs = new ArrayList<>(
                Arrays.asList("-Xcheck:jni", "-cp", System.getProperty("java.class.path"), mainClass));
        javaArgs.addAll(Arrays.asList(args));
        return runJava(null, javaArgs);
    }

    /** Runs a new JVM with {@code javaArgs}, in this one's environment less the variable {@code unset}. */
    static Run runJava(String unset, List<String> javaArgs) throws IOException, InterruptedException {
        List<String> command = new ArrayList<>();
        command.add(System.getProperty("java.home") + File.separator + "bin" + File.separator + "java");
        command.addAll(javaArgs);
        ProcessBuilder builder = new ProcessBuilder(command);
        if (unset != null) {
            builder.environment().remove(unset);
        }
        Process process = builder.start();
        process.getOutputStream().close();
        Run run = new Run();
        Thread errReader = new Thread(() -> run.err = drain(process.getErrorStream()));
        errReader.start();
        run.out = drain(process.getInputStream());
        errReader.join();
        run.exit = process.waitFor();
        return run;
    }

    private static String drain(InputStream stream) {
        try {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            stream.transferTo(bytes);
            return bytes.toString(StandardCharsets.UTF_8);
        } catch (IOException e) {
            return "drain - " + e;
        }
    }
}
