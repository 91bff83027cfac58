import java.io.ByteArrayInputStream;
import java.io.InputStream;
import java.io.PrintStream;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * Reads a copy as a Java runtime would: the MIDlet-Name, -Vendor and -Version
 * of its manifest and of its JAD through java.util.jar.Manifest, then every
 * class through a URLClassLoader, which checks any signature the JAR carries.
 *
 * usage: java ReadCopy JAR [JAD]
 */
public class ReadCopy {
  static void print(PrintStream out, String what, Manifest manifest) {
    Attributes main = manifest.getMainAttributes();
    for (String name : new String[] {"MIDlet-Name", "MIDlet-Vendor", "MIDlet-Version"}) {
      out.println(what + " " + name + "=" + main.getValue(name));
    }
  }

  public static void main(String[] args) throws Exception {
    PrintStream out = new PrintStream(System.out, true, StandardCharsets.UTF_8);
    try (ZipFile zip = new ZipFile(args[0], StandardCharsets.UTF_8)) {
      ZipEntry entry = zip.getEntry(JarFile.MANIFEST_NAME);
      try (InputStream in = zip.getInputStream(entry)) {
        print(out, "jar", new Manifest(in));
      }
    }
    if (args.length > 1) {
      byte[] jad = Files.readAllBytes(Path.of(args[1]));
      print(out, "jad", new Manifest(new ByteArrayInputStream(jad)));
    }
    int loaded = 0;
    URL[] urls = {Path.of(args[0]).toUri().toURL()};
    try (URLClassLoader loader = new URLClassLoader(urls, null);
        JarFile jar = new JarFile(args[0])) {
      for (var entries = jar.entries(); entries.hasMoreElements(); ) {
        String name = entries.nextElement().getName();
        if (!name.endsWith(".class")) continue;
        Class.forName(name.substring(0, name.length() - 6).replace('/', '.'), true, loader);
        ++loaded;
      }
    }
    out.println("classes=" + loaded);
  }
}
