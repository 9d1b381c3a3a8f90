// What a view shows for a launcher command that failed. The launcher rejects with its own
// plain sentence (a folder that is not empty, an installation that cannot be repaired): the
// view's fallback says what did not happen and the sentence after it says why. An error
// object (a browser fallback, a web-API error) already says both and shows alone.
import { messageOf } from "../api/api-error";

export function commandFailure(error: unknown, fallback: string): string {
  if (typeof error !== "string") return messageOf(error, fallback);
  const sentence = error.trim();
  // Some commands fail with the very text of the fallback ("Veldrin could not be started.").
  return sentence === "" || sentence === fallback ? fallback : `${fallback} ${sentence}`;
}
