// An HTTPS file server on 127.0.0.1 whose every answer announces a 1 MiB body, sends its
// first 64 KiB and then stalls until the client leaves: a game download that stays running
// with its file begun. Prints its port; ends on SIGTERM.
// Usage: node stalled_file_server.mjs <certificate.pem> <key.pem>
import { createServer } from "node:https";
import { readFileSync } from "node:fs";

const [certificate, key] = process.argv.slice(2);
const announced = 1024 * 1024;
const server = createServer({ cert: readFileSync(certificate), key: readFileSync(key) }, (req, res) => {
  res.writeHead(200, { "Content-Type": "application/zip", "Content-Length": announced });
  res.write(Buffer.alloc(64 * 1024, 0x50));
});
server.listen(0, "127.0.0.1", () => console.log(server.address().port));
process.on("SIGTERM", () => process.exit(0));
