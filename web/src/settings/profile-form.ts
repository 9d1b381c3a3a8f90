// The profile change a submitted form asks for: the display name as typed, the avatar address
// trimmed, or none when nothing is left.
export function profileChange(displayName: string, avatarUrl: string) {
  const avatar = avatarUrl.trim();
  return { displayName, avatarUrl: avatar === "" ? null : avatar };
}
